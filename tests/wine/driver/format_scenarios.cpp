// Converter mode on the WAV layouts beyond plain 8- and 16-bit PCM: samples
// wider than 16 bits, WAVE_FORMAT_EXTENSIBLE, a chunk before "fmt ", float.
#include <cstdio>

#include "scenario.h"

namespace wine_e2e {
namespace {

// Each file equals the native command's output for it; the 24-bit and the
// extensible voice hold the 16-bit voice's samples, so they also equal the
// native output for the 16-bit voice itself.
SCENARIO(wider_and_extensible_inputs) {
  struct Case {
    const char* name;
    const char* input;
    int mono;
    const char* sameAs;  // the 16-bit input with the same samples, or nullptr
  };
  const Case cases[] = {
      {"pcm24_stereo_to_mono", "voice24s", 1, "voice16s"},
      {"pcm24_stereo_kept", "voice24s", 0, "voice16s"},
      {"extensible_behind_junk_to_mono", "voice_ext", 1, "voice16s"},
      {"extensible_behind_junk_kept", "voice_ext", 0, "voice16s"},
      {"extensible_float_six_channels", "float6", 1, nullptr},
  };
  for (const Case& c : cases) {
    std::printf("-- %s\n", c.name);
    const Scratch scratch(ScratchFolder(c.name), Flags{0, 0, c.mono});
    scratch.PutInput(c.input, "voice.wav");
    Program program(scratch.exe(), scratch.Path("voice.wav"));
    ExpectQuietExit(program, nullptr, false, c.name);
    ExpectReference(scratch.Path("voice.au"), c.input, c.mono, c.name);
    if (c.sameAs) ExpectReference(scratch.Path("voice.au"), c.sameAs, c.mono, c.name);
    scratch.ExpectFiles({"voice.au", "voice.wav"}, c.name);
  }
}

}  // namespace
}  // namespace wine_e2e
