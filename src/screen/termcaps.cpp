/*
 * Loads a termcap entry, copies its capabilities into a TermCaps and turns capability strings into
 * bytes to send. An entry must be loaded with tgetent before ReadTermCaps or the lookups run;
 * LoadTermCaps does that itself. The output callback of tputs takes only a character, so the
 * emitters pass their destination string through the shared TputsTarget.
 */
#include "screen/termcaps.h"

#include <termcap.h>

namespace {

std::string* TputsTarget = nullptr;

int AppendByte(int c)
{
    TputsTarget->push_back(char(c));
    return c;
}

}  // namespace

std::string Capability(const char* id)
{
    const char* s = tgetstr(id, nullptr);
    return s ? s : "";
}

int NumericCapability(const char* id) { return tgetnum(id); }

bool LoadTermCaps(const char* name, TermCaps& caps)
{
    // Static, since classic termcap goes on reading this buffer in lookups after tgetent has
    // returned.
    static char entry[4096];
    if (!name || !*name || tgetent(entry, name) != 1 || !tgetflag("am")) return false;
    caps = ReadTermCaps();
    return !caps.cm.empty();
}

void Emit(std::string& out, const std::string& capability)
{
    if (capability.empty()) return;
    TputsTarget = &out;
    tputs(capability.c_str(), 1, AppendByte);
}

// The row fills the first parameter, so for cs col is the bottom line and row the top.
void EmitGoto(std::string& out, const std::string& capability, int col, int row)
{
    if (capability.empty()) return;
    TputsTarget = &out;
    tputs(tgoto(capability.c_str(), col, row), 1, AppendByte);
}

TermCaps ReadTermCaps()
{
    TermCaps c;
    c.cm = Capability("cm");
    c.cl = Capability("cl");
    c.vi = Capability("vi");
    c.ve = Capability("ve");
    c.md = Capability("md");
    c.me = Capability("me");
    c.setfg = Capability("AF");
    c.setbg = Capability("AB");
    // Both are replaced if either is missing, so the two colours share one numbering.
    if (c.setfg.empty() || c.setbg.empty()) {
        c.setfg = Capability("Sf");
        c.setbg = Capability("Sb");
        c.ansi_colors = false;
    }
    c.many_colors = tgetnum("Co") >= 16;
    c.pending_wrap = tgetflag("xn");
    c.erases_in_color = tgetflag("ut");
    c.automargins_off = Capability("RA");
    c.automargins_on = Capability("SA");
    // Margins that cannot be switched on again must not be switched off.
    if (c.automargins_on.empty()) c.automargins_off.clear();
    c.nd = Capability("nd");
    c.le = Capability("le");
    c.right = Capability("RI");
    c.column = Capability("ch");
    c.up = Capability("up");
    if (c.erases_in_color) c.erase = Capability("ec");
    c.cs = Capability("cs");
    c.sf = Capability("sf");
    c.sr = Capability("sr");
    c.al = Capability("al");
    c.dl = Capability("dl");
    // A region is scrolled only where both directions can be sent.
    if (c.sf.empty() || c.sr.empty()) c.cs.clear();
    if (c.al.empty() || c.dl.empty()) c.al.clear(), c.dl.clear();
    return c;
}
