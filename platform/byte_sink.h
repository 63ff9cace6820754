// A file opened for writing whole, as the settings file is replaced.
#pragma once

#include <cstddef>

namespace tobrino {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Returns true only when every byte was written.
  virtual bool Write(const void* data, std::size_t bytes) = 0;
  // Closes the file; false when the close reports a failure. The destructor
  // closes a file that was not closed.
  virtual bool Close() = 0;
};

}  // namespace tobrino
