// The settings a run goes by: the flags of au.ini.
#pragma once

namespace tobrino {

struct RunSettings {
  // Asks before an existing AU file is replaced.
  bool WarnOverWrite = true;
  // Tells the user when the run has finished.
  bool Message = true;
  // Mixes a stereo input into one channel.
  bool ConvertToMono = true;
  // A low-pass filter to 8000 Hz and the G.711 segment table instead of the
  // interpolation and the program's own compander. Off unless asked for:
  // the default output is the program's own, byte for byte.
  bool StandardMuLaw = false;
};

}  // namespace tobrino
