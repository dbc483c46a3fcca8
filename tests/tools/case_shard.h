// The cases of one long test divided among the runs of a sharded stress
// test: with VXM_CASE_SHARD="i/n" in the environment a run takes the cases
// whose number, in the order the test meets them, is i modulo n; without
// it, every case.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace vxm::test {

class CaseShard {
 public:
  CaseShard() {
    const char* text = std::getenv("VXM_CASE_SHARD");
    int index = 0, count = 1;
    if (text != nullptr && std::sscanf(text, "%d/%d", &index, &count) == 2 && count > 0 && index >= 0 &&
        index < count) {
      index_ = index;
      count_ = count;
    }
  }

  // Whether this run takes the next case.
  bool Takes() { return next_++ % count_ == index_; }

 private:
  int index_ = 0;
  int count_ = 1;
  long next_ = 0;
};

}  // namespace vxm::test
