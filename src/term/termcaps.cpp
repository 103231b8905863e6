#include "term/termcaps.h"

#include <termcap.h>

namespace {

std::string* TputsTarget = nullptr;
bool Padded = false;

// A capability without its delays ("$<5>", "$<2*/>").
std::string WithoutDelays(std::string s)
{
    for (size_t at = 0; (at = s.find("$<", at)) != s.npos;) {
        size_t end = s.find_first_not_of("0123456789.*/", at + 2);
        if (end != s.npos && s[end] == '>') s.erase(at, end + 1 - at);
        else at += 2;
    }
    return s;
}

// Where the description switches character sets the ECMA-35 way (ESC ( or
// shifting with SO and SI), ASCII is designated G0 and G0 shifted in: the
// end of the alternate set alone (SI) keeps a G0 another program left as
// line drawing. Elsewhere the description's own end of the alternate set.
std::string BackToAscii()
{
    std::string end = Capability("ae"), both = end + Capability("as");
    bool shifts = both.find_first_of("\x0e\x0f") != both.npos || both.find("\x1b(") != both.npos;
    return shifts ? "\x1b(B\x0f" : end;
}

int AppendByte(int c)
{
    TputsTarget->push_back(char(c));
    return c;
}

// The description sets attributes and colours by SGR and ends them all
// with SGR 0 (with a font or character set choice the program never changes).
bool SpeaksSgr(const TermCaps& c)
{
    std::string expanded, parameters;
    auto plain = [&](const std::string& capability) {
        expanded.clear();
        Emit(expanded, capability);
        return capability.empty() || SgrParameters(expanded, parameters);
    };
    auto colour = [&](const std::string& capability) {
        expanded.clear();
        EmitGoto(expanded, capability, 1, 0);
        return capability.empty() || SgrParameters(expanded, parameters);
    };
    bool resets = c.me.find("\x1b[m") != c.me.npos || c.me.find("\x1b[0m") != c.me.npos ||
                  c.me.find("\x1b[0;") != c.me.npos;
    return resets && plain(c.md) && plain(c.mr) && plain(c.us) && colour(c.setfg) &&
           colour(c.setbg);
}

}  // namespace

bool SgrParameters(std::string_view sequence, std::string& parameters)
{
    if (sequence.size() < 3 || sequence.substr(0, 2) != "\x1b[" || sequence.back() != 'm')
        return false;
    parameters = sequence.substr(2, sequence.size() - 3);
    return parameters.find_first_not_of("0123456789;") == parameters.npos;
}

std::string Capability(const char* id)
{
    const char* s = tgetstr(id, nullptr);
    if (!s) return "";
    return Padded ? s : WithoutDelays(s);
}

int NumericCapability(const char* id) { return tgetnum(id); }

bool LoadTermCaps(const char* name, TermCaps& caps, bool padded)
{
    static char entry[4096];
    if (!name || !*name || tgetent(entry, name) != 1 || !tgetflag("am")) return false;
    Padded = padded;
    caps = ReadTermCaps();
    return !caps.cm.empty();
}

void DropColours(TermCaps& caps)
{
    caps.setfg.clear();
    caps.setbg.clear();
    caps.many_colors = caps.erases_in_color = false;
    caps.erase.clear();
}

void Emit(std::string& out, const std::string& capability)
{
    if (capability.empty()) return;
    TputsTarget = &out;
    tputs(capability.c_str(), 1, AppendByte);
}

void EmitGoto(std::string& out, const std::string& capability, int row, int col)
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
    if (c.setfg.empty() || c.setbg.empty()) {
        c.setfg = Capability("Sf");
        c.setbg = Capability("Sb");
        c.ansi_colors = false;
    }
    c.many_colors = tgetnum("Co") >= 16;
    c.mr = Capability("mr");
    if (c.mr.empty()) c.mr = Capability("so");
    c.us = Capability("us");
    EmitGoto(c.insert, Capability("IC"), 1, 0);
    if (c.insert.empty()) c.insert = Capability("ic");
    c.pending_wrap = tgetflag("xn");
    c.erases_in_color = tgetflag("ut");
    c.automargins_off = Capability("RA");
    c.automargins_on = Capability("SA");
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
    c.ascii = BackToAscii();
    c.ei = Capability("ei");
    c.sgr = SpeaksSgr(c);
    return c;
}
