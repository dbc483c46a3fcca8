// The movie version a native call runs for.
#pragma once

namespace vxm {

struct NativeCall;

// The version of the movie whose script owns the call's this object; 0 when
// the call has no this object or the object belongs to no movie.
int ThisObjectMovieVersion(const NativeCall* call);
// ThisObjectMovieVersion, else the running version.
int CallMovieVersion(const NativeCall* call);

}  // namespace vxm
