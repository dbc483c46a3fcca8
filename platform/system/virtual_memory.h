// Address-space reservation and commitment for the memory manager's page heap.
#pragma once

#include <cstddef>

namespace vxm {

constexpr size_t kVmPageSize = 4096;

// Reserves size bytes of address space with no access, at hint when it is free
// (hint may be null). Returns the base, or null.
void* VmReserve(void* hint, size_t size);

// Makes [address, address + size) readable and writable. Pages never committed
// before, or decommitted since, read as zero.
bool VmCommit(void* address, size_t size);

// Drops the contents and the physical memory of the range and makes it
// inaccessible; the address space stays reserved.
bool VmDecommit(void* address, size_t size);

// Gives back a whole reservation made by VmReserve.
void VmRelease(void* base, size_t size);

}  // namespace vxm
