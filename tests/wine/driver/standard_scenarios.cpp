// Converter mode with StandardMuLaw in au.ini: the Windows program writes the
// very bytes of the native command, filter and G.711 table alike, and 0 or no
// such line keeps the program's own coding.
#include <cstdio>

#include "scenario.h"
#include "tests/wine/inputs.h"

namespace wine_e2e {
namespace {

SCENARIO(standard_mulaw) {
  // The two codings of the same input differ, so that equal bytes below say
  // which one the program wrote.
  for (const int mono : {0, 1}) {
    Expect(ReadWholeFile(ReferencePath("voice16s", mono, true)) !=
               ReadWholeFile(ReferencePath("voice16s", mono, false)),
           "the native outputs of voice16s differ with StandardMuLaw 1 and 0, ConvertToMono=" +
               std::to_string(mono));
  }
  struct Case {
    const char* name;
    const char* input;
    Flags flags;
    bool standard;  // which native output the file must equal
  };
  const Case cases[] = {
      // 44.1 kHz, each output's own kept row; mixed and kept, with the
      // finish message.
      {"voice_to_mono", "voice16s", {0, 1, 1, 1}, true},
      {"voice_kept", "voice16s", {0, 0, 0, 1}, true},
      {"voice_above_zero", "voice16s", {0, 0, 1, 7}, true},
      // 11025 Hz 8-bit; 47999 Hz, rows between kept phases; 4000001 Hz, each
      // output's row worked out and summed in parts.
      {"tone_8bit", "tone8m", {0, 0, 1, 1}, true},
      {"glide_47999", kGlideInputs[0], {0, 0, 1, 1}, true},
      {"glide_4mhz", kGlideInputs[1], {0, 0, 1, 1}, true},
      // 8000 Hz: no filter, each sample coded.
      {"voice_8khz_to_mono", "voice8k", {0, 0, 1, 1}, true},
      {"voice_8khz_kept", "voice8k", {0, 0, 0, 1}, true},
      // Off: the program's own coding, as without the line.
      {"voice_off", "voice16s", {0, 0, 1, 0}, false},
      {"voice_no_line", "voice16s", {0, 0, 1, -1}, false},
  };
  for (const Case& c : cases) {
    std::printf("-- %s\n", c.name);
    const Scratch scratch(ScratchFolder(c.name), c.flags);
    scratch.PutInput(c.input, "voice.wav");
    Program program(scratch.exe(), scratch.Path("voice.wav"));
    if (c.flags.message) {
      // The run's messages as ever: the finish message, owned by the hidden
      // progress window.
      ExpectFinishMessage(program, program.WaitProgressWindow(false), c.name);
    } else {
      ExpectQuietExit(program, nullptr, false, c.name);
    }
    ExpectReference(scratch.Path("voice.au"), c.input, c.flags.convertToMono, c.name, c.standard);
    scratch.ExpectFiles({"voice.au", "voice.wav"}, c.name);
  }
}

}  // namespace
}  // namespace wine_e2e
