#pragma once

namespace corvask {

// Follows libvterm 0.1.4's reading of a pen sequence (SGR) an argument at a time, to tell whether its
// last argument is a colour's selector (38, 48) with no palette after it. libvterm then reads the palette
// and the colour from beyond the arguments, where an earlier sequence left its own: so what colour it
// picks depends on sequences the emulator itself gave it.
class TerminalPenWalk {
  public:
    static constexpr int missing = -1; // an empty argument

    // The next argument; `subParameterFollows` when a ':' comes after it.
    void argument(int value, bool subParameterFollows) {
        switch (step) {
        case Step::code:
            if (value == 38 || value == 48) {
                step = Step::palette;
                return;
            }
            break;
        case Step::palette:
            colourLeft = value == 5 ? 1 : value == 2 ? 3 : 0;
            if (colourLeft > 0) {
                step = Step::colour;
                return;
            }
            break;
        case Step::colour:
            if (--colourLeft > 0) return;
            break;
        case Step::skip:
            break;
        }
        // libvterm passes over the sub-parameters after the last argument it took.
        step = subParameterFollows ? Step::skip : Step::code;
    }

    bool awaitsPalette() const { return step == Step::palette; }

  private:
    enum class Step { code, palette, colour, skip };

    Step step = Step::code;
    int colourLeft = 0;
};

} // namespace corvask
