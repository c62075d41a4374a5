#!/usr/bin/env python3
"""lomsap in a real terminal: runs build/lomsap in tmux at 80x25, types keys
and reads the screen as the user sees it (characters, colours, cursor), then
checks that every way of ending gives the terminal back as it was.

usage: term_test.py PATH-OF-LOMSAP
"""
import os
import re
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

LOMSAP = os.path.abspath(sys.argv[1])
WORK = tempfile.mkdtemp(prefix="lomsap-term-")
tmux = tmuxlib.Server(WORK)
screen = tmux.screen
CONF = tmux.conf
CHECKS = tmuxlib.Checks()
check = CHECKS.check
failures = CHECKS.failures


SGR = re.compile(r"\x1b\[([0-9;]*)m")


def colours(s):
    """The pane's cells as (character, text colour, background) with the
    terminal's colour numbers (-1: the terminal's default); bold text in one
    of the first 8 colours counts as its bright colour, as terminals show it."""
    out = tmux("capture-pane", "-p", "-N", "-e", "-t", s)
    grid = []
    fg = bg = -1
    bold = False
    for line in out.split("\n")[:25]:
        row, i = [], 0
        while i < len(line):
            m = SGR.match(line, i)
            if m:
                codes = [int(c) if c else 0 for c in m.group(1).split(";")]
                j = 0
                while j < len(codes):
                    c = codes[j]
                    if c == 0:
                        fg = bg = -1
                        bold = False
                    elif c == 1:
                        bold = True
                    elif c == 22:
                        bold = False
                    elif 30 <= c <= 37:
                        fg = c - 30
                    elif 90 <= c <= 97:
                        fg = c - 90 + 8
                    elif 40 <= c <= 47:
                        bg = c - 40
                    elif 100 <= c <= 107:
                        bg = c - 100 + 8
                    elif c == 39:
                        fg = -1
                    elif c == 49:
                        bg = -1
                    elif c in (38, 48) and j + 2 < len(codes) and codes[j + 1] == 5:
                        if c == 38:
                            fg = codes[j + 2]
                        else:
                            bg = codes[j + 2]
                        j += 2
                    j += 1
                i = m.end()
                continue
            row.append((line[i], fg + 8 if bold and 0 <= fg < 8 else fg, bg))
            i += 1
        grid.append(row + [(" ", fg, bg)] * (80 - len(row)))
    return grid + [[(" ", -1, -1)] * 80] * (25 - len(grid))


WHITE, GREY, BLACK, BLUE = 15, 7, 0, 4


def check_colours(grid, x1, x2, y, fg, bg, what):
    """Cells x1..x2 of row y: background bg, and text colour fg where there
    is a character to see."""
    bad = [(x, grid[y - 1][x - 1]) for x in range(x1, x2 + 1)
           if grid[y - 1][x - 1][2] != bg or (grid[y - 1][x - 1][0] != " " and grid[y - 1][x - 1][1] != fg)]
    return check(not bad, "%s: colours of row %d, columns %d-%d not %d on %d: %s" % (what, y, x1, x2, fg, bg, bad[:3]))


def pane(s, fmt):
    return tmux("display", "-p", "-t", s, fmt).strip()


def wait_for(what, test, timeout=10.0):
    end = time.time() + timeout
    while True:
        try:
            if test():
                return True
        except (RuntimeError, IndexError):
            pass
        if time.time() > end:
            failures.append("timed out waiting for: " + what)
            return False
        time.sleep(0.05)


def cell(rows, x, y):
    return rows[y - 1][x - 1]


def start(name, prefix=""):
    """Starts lomsap in a fresh 80x25 session; a marker line stands above
    it, and after it ends the shell reports its exit status and the
    terminal's modes."""
    drive = os.path.join(WORK, name, "c")
    here = os.path.join(WORK, name, "start")
    os.makedirs(drive)
    os.makedirs(os.path.join(here, "net"))
    cmd = ("cd '%s' && printf 'BEFORE-LOMSAP\\n' && " + prefix + "'%s' --drive-c ../c; "
           "echo EXIT=$?; stty -a | tr ' ;' '\\n\\n' | grep -x -e '-*icanon' -e '-*echo' | tr '\\n' ' '; "
           "echo; sleep 600") % (here, LOMSAP)
    tmux("new-session", "-d", "-x", "80", "-y", "25", "-s", name, cmd)
    wait_for(name + ": main screen", lambda: "Ormi Software" in screen(name)[1])
    return name


def lomsap_pid(name):
    shell = int(pane(name, "#{pane_pid}"))
    for p in os.listdir("/proc"):
        if p.isdigit():
            try:
                with open("/proc/%s/stat" % p) as f:
                    st = f.read()
                if int(st.rsplit(")", 1)[1].split()[1]) == shell:
                    return int(p)
            except (OSError, ValueError, IndexError):
                pass
    return None


def check_restored(name, status):
    """After lomsap ended: the shell's screen is back (alternate screen left),
    the cursor shows, the terminal is in its normal modes again."""
    def ended():
        rows = screen(name)
        at = [i for i, r in enumerate(rows) if r.startswith("EXIT=")]
        return at and at[0] + 1 < len(rows) and "icanon" in rows[at[0] + 1]
    if not wait_for(name + ": EXIT line and terminal modes", ended):
        print("\n".join(screen(name)))
        return
    rows = screen(name)
    text = "\n".join(rows)
    check(re.search(r"^EXIT=%d\b" % status, text, re.M), "%s: exit status %d expected:\n%s" % (name, status, text))
    check(rows[0].startswith("BEFORE-LOMSAP"), name + ": screen from before lomsap not back: " + rows[0])
    check("Ormi" not in text, name + ": lomsap's screen left behind")
    modes = rows[[i for i, r in enumerate(rows) if r.startswith("EXIT=")][0] + 1].split()
    check(sorted(modes) == ["echo", "icanon"], name + ": terminal modes not restored: %s" % modes)
    check(pane(name, "#{cursor_flag}") == "1", name + ": cursor not shown again")
    check(pane(name, "#{alternate_on}") == "0", name + ": still on the alternate screen")
    check(pane(name, "#{keypad_flag}") == "0", name + ": keypad mode left on")


def main_screen(term):
    """The main screen on a terminal of that type (None: tmux's own)."""
    s = start("main-" + (term or "tmux"), "TERM=%s " % term if term else "")
    rows = screen(s)
    # The title, its underline, the card line and the status line.
    check(rows[1].startswith("Ormi Software Network Kurulumu Ver 1.0 "), "title: " + rows[1])
    check(rows[2] == "═" * 38 + " " * 42, "title underline: " + rows[2])
    check(rows[3].startswith("Net Kurulu degil"), "card line: " + rows[3])
    check(rows[24].startswith("ENTER:DEVAM          ESC:ÇIKIS"), "status line: " + rows[24])
    check(rows[5][20:56] == "Eternet Kartinizin Markasini Seciniz", "install heading: " + rows[5])
    # Install pane double, names pane single.
    check(rows[6][9:70] == "╔" + "═" * 59 + "╗", "install frame top: " + rows[6])
    check(rows[11][9:70] == "╚" + "═" * 59 + "╝", "install frame bottom: " + rows[11])
    check(rows[14][9:70] == "┌" + "─" * 59 + "┐", "names frame top: " + rows[14])
    check(rows[20][9:70] == "└" + "─" * 59 + "┘", "names frame bottom: " + rows[20])
    check(rows[7][10:69].strip() == "KUR", "install item: " + rows[7])
    check(rows[15][10:].startswith("Bilgisayar Adi    : ORMI"), "names line 0: " + rows[15])
    check(pane(s, "#{cursor_flag}") == "0", "cursor shown on the main screen")
    check(pane(s, "#{alternate_on}") == "1", "alternate screen not used")

    # Colours as the user sees them: white titles and frames, light grey
    # text, black on light grey for the highlight and the status line, all
    # on blue.
    g = colours(s)
    check_colours(g, 1, 38, 2, WHITE, BLUE, "title")
    check_colours(g, 1, 38, 3, WHITE, BLUE, "title underline")
    check_colours(g, 1, 16, 4, GREY, BLUE, "card line")
    check_colours(g, 21, 56, 6, WHITE, BLUE, "install heading")
    check_colours(g, 10, 70, 7, WHITE, BLUE, "install frame")
    check_colours(g, 11, 69, 8, BLACK, GREY, "install item")
    check_colours(g, 21, 63, 14, BLACK, GREY, "names heading")
    check_colours(g, 11, 69, 16, GREY, BLUE, "names line 0")
    check_colours(g, 1, 79, 25, BLACK, GREY, "status line")
    check_colours(g, 80, 80, 25, GREY, BLUE, "column 80 of the status row")
    check_colours(g, 1, 80, 1, GREY, BLUE, "blank first row")

    # Tab: the frames swap, line 0 of the names pane is highlighted.
    tmux("send-keys", "-t", s, "Tab")
    wait_for("Tab swaps the frames", lambda: cell(screen(s), 10, 15) == "╔")
    rows = screen(s)
    check(rows[6][9:70] == "┌" + "─" * 59 + "┐", "after Tab install frame: " + rows[6])
    check(rows[14][9:70] == "╔" + "═" * 59 + "╗", "after Tab names frame: " + rows[14])
    check(rows[15][9] == "║" and rows[15][69] == "║", "after Tab names frame sides: " + rows[15])
    check(rows[24].startswith("ENTER:DEVAM"), "status line after Tab: " + rows[24])
    g = colours(s)
    check_colours(g, 11, 35, 16, BLACK, GREY, "line 0 highlighted after Tab")
    check_colours(g, 36, 69, 16, GREY, BLUE, "rest of row 16 after Tab")
    check_colours(g, 11, 69, 17, GREY, BLUE, "line 1 after Tab")
    check_colours(g, 11, 69, 8, BLACK, GREY, "install item after Tab")

    # Down: the highlight moves to line 1.
    tmux("send-keys", "-t", s, "Down")
    wait_for("Down highlights line 1", lambda: colours(s)[16][10][2] == GREY)
    g = colours(s)
    check_colours(g, 11, 69, 16, GREY, BLUE, "line 0 after Down")
    check_colours(g, 11, 39, 17, BLACK, GREY, "line 1 highlighted after Down")

    # Too small: a message instead of a cut screen; drawn whole again after.
    tmux("resize-window", "-t", s, "-x", "60", "-y", "20")
    wait_for("message in a small terminal", lambda: "at least 80 columns and 25 rows" in "\n".join(screen(s)))
    check("Ormi" not in "\n".join(screen(s)), "main screen drawn in a too small terminal")
    # Keys typed at the message do nothing: no install, no pane change, no end.
    tmux("send-keys", "-t", s, "Tab", "Enter", "Escape")
    time.sleep(0.5)
    check(not os.path.exists(os.path.join(WORK, s, "c", "NET")), "a key installed behind the size message")
    check("at least 80 columns" in "\n".join(screen(s)), "a key ended the size message")
    tmux("resize-window", "-t", s, "-x", "80", "-y", "25")
    wait_for("screen back at 80x25", lambda: screen(s)[14][9] == "╔" and "Ormi" in screen(s)[1])
    check("at least 80" not in "\n".join(screen(s)), "message left after growing back")
    g = colours(s)
    check_colours(g, 11, 39, 17, BLACK, GREY, "line 1 still highlighted after keys at the size message")

    # Esc ends the program with status 0 and restores the terminal; drive C
    # (an empty directory) is no DOS disk, which is said once the shell's
    # screen is back, where it stays in sight.
    tmux("send-keys", "-t", s, "Escape")
    check_restored(s, 0)
    rows = screen(s)
    end = [i for i, r in enumerate(rows) if r.startswith("EXIT=")]
    said = "".join(rows[1:end[0]]) if end else ""
    check(rows[1].startswith("lomsap: warning: drive C (") and "is it mounted?" in said,
          "no warning of a drive C that is no DOS disk, after the screen:\n" + "\n".join(rows))


def typing():
    """Keys as a terminal sends them, through the entry dialog: Alt with a
    letter and an unknown escape sequence are no Esc; Backspace (DEL),
    letters and Enter edit the computer name. Without a UTF-8 locale in the
    environment the frames still come out as line characters."""
    s = start("typing", "env -u LANG -u LC_ALL -u LC_CTYPE TERM=screen ")
    check(screen(s)[6][9] == "╔", "frames without a UTF-8 locale: " + screen(s)[6])
    tmux("send-keys", "-t", s, "M-x")
    tmux("send-keys", "-t", s, "-l", "\x1b[99~")
    time.sleep(0.3)
    check("Ormi Software" in screen(s)[1] and "EXIT=" not in "\n".join(screen(s)),
          "Alt-x or an unknown key sequence ended the program")
    tmux("send-keys", "-t", s, "Tab", "Enter")
    if not wait_for("computer name dialog", lambda: "BILGISAYAR ISMI :" in "\n".join(screen(s))):
        print("\n".join(screen(s)))
        return
    rows = screen(s)
    y = [i for i, r in enumerate(rows) if "BILGISAYAR ISMI :" in r][0]
    x = rows[y].index("ORMI") + 4
    check(pane(s, "#{cursor_flag}") == "1", "cursor hidden while a name is edited")
    check(pane(s, "#{cursor_x} #{cursor_y}") == "%d %d" % (x, y), "cursor not after the name: %s, want %d %d"
          % (pane(s, "#{cursor_x} #{cursor_y}"), x, y))
    tmux("send-keys", "-t", s, "BSpace", "BSpace", "BSpace", "BSpace")
    tmux("send-keys", "-t", s, "-l", "PC1")
    wait_for("typed name shown", lambda: "BILGISAYAR ISMI :     PC1" in screen(s)[y])
    tmux("send-keys", "-t", s, "Enter")
    wait_for("main screen with the new name", lambda: screen(s)[15][10:].startswith("Bilgisayar Adi    : PC1 "))
    check(pane(s, "#{cursor_flag}") == "0", "cursor still shown after the dialog")
    tmux("send-keys", "-t", s, "Escape")
    check_restored(s, 0)


def other_terminals():
    """Keys the terminal's description does not name: keypad Enter as
    tmux-256color sends it (ESC O M, no kent), and the cursor keys of a
    terminal that ignores the switch to application cursor keys (ESC [ B)."""
    s = start("keypad", "TERM=tmux-256color ")
    tmux("send-keys", "-t", s, "Tab")
    time.sleep(0.3)
    tmux("send-keys", "-t", s, "-l", "\x1b[B")
    time.sleep(0.1)
    tmux("send-keys", "-t", s, "-l", "\x1bOM")
    wait_for("the workgroup dialog from ESC [ B and ESC O M",
             lambda: "CALISMA GRUBU ISMI :" in "\n".join(screen(s)))
    tmux("send-keys", "-t", s, "Escape")
    time.sleep(0.3)
    tmux("send-keys", "-t", s, "Escape")
    check_restored(s, 0)


def endings():
    for name, sig in (("term", signal.SIGTERM), ("int", signal.SIGINT), ("hup", signal.SIGHUP),
                      ("segv", signal.SIGSEGV), ("abrt", signal.SIGABRT)):
        s = start(name)
        pid = lomsap_pid(s)
        if not check(pid is not None, name + ": lomsap's process not found"):
            continue
        os.kill(pid, sig)
        check_restored(s, 128 + sig)
    # Ctrl-C is the one key that acts while the terminal is too small.
    # The shell ignores the terminal's SIGINT, so it lives on to report.
    s = start("small-ctrl-c", "trap : INT; ")
    tmux("resize-window", "-t", s, "-x", "60", "-y", "20")
    wait_for("message in a small terminal", lambda: "at least 80 columns" in "\n".join(screen(s)))
    tmux("send-keys", "-t", s, "C-c")
    tmux("resize-window", "-t", s, "-x", "80", "-y", "25")
    check_restored(s, 128 + signal.SIGINT)


def install_row():
    """The screen install of 400 small files, many to a frame of the
    screen, as the terminal receives it (tmux's copy of the pane's output):
    however seldom row 24 is drawn while the files are copied, the line of
    the file copied last reaches the terminal before the install's end
    clears the row; every file is in C:\\NET and TCP.BAT is written."""
    s = start("install-row")
    net = os.path.join(WORK, s, "start", "net")
    names = ["F%03d.DAT" % i for i in range(400)] + ["ZZLAST.DAT"]
    for n in names:
        with open(os.path.join(net, n), "w") as f:
            f.write(n)
    stream = os.path.join(WORK, s, "output")
    tmux("pipe-pane", "-t", s, "-o", "cat >> '%s'" % stream)
    tmux("send-keys", "-t", s, "Enter")
    c = os.path.join(WORK, s, "c")
    wait_for("install-row: TCP.BAT", lambda: os.path.exists(os.path.join(c, "TCP.BAT")))
    def drawn():
        with open(stream, "rb") as f:
            return f.read()
    wait_for("install-row: the last file's line on the terminal", lambda: b"ZZLAST.DAT" in drawn())
    copied = sorted(os.listdir(os.path.join(c, "NET")))
    check(copied == sorted(names), "install-row: %d of %d files in C:\\NET" % (len(copied), len(names)))
    tmux("send-keys", "-t", s, "Escape")
    check_restored(s, 0)


try:
    with open(CONF, "w") as f:
        f.write('set -g default-terminal "tmux-256color"\nset -g status off\nset -g exit-empty off\n')
    main_screen(None)       # 256 colours: bright ones as colours 8-15
    main_screen("screen")   # 8 colours: bright ones in bold
    typing()
    other_terminals()
    install_row()
    endings()
finally:
    tmux.kill()
    shutil.rmtree(WORK, ignore_errors=True)

CHECKS.report("terminal checks")
