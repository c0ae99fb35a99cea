#!/usr/bin/env python3
"""Fails when the program's own code reaches past its layer.

The system's folders (app/, form/, keyboard/, accompaniment/, score/) and the toolkit core (platform/ui
without its views) must include no Qt, POSIX, window-system or Win32 header and must not be compiled
with Qt's include folders; no folder but app/ itself may include anything of app/. Prints every breach
and exits with 1 when there is one.

Usage: check-layering.py SOURCE_DIR COMPILE_COMMANDS_JSON
"""

import json
import re
import sys
from pathlib import Path

SYSTEM_FOLDERS = ["app", "form", "keyboard", "accompaniment", "score"]
CORE_FOLDERS = ["platform/ui"]
VIEW_FOLDERS = ["platform/ui/qt", "platform/ui/win32"]
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)

POSIX_HEADERS = {
    "unistd.h", "pthread.h", "fcntl.h", "dirent.h", "dlfcn.h", "poll.h", "termios.h", "pwd.h", "grp.h",
    "sched.h", "semaphore.h", "spawn.h", "syslog.h", "glob.h", "fnmatch.h", "libgen.h", "strings.h",
    "iconv.h", "langinfo.h", "netdb.h", "regex.h", "utime.h", "aio.h", "mqueue.h", "wordexp.h", "ftw.h",
    "nl_types.h", "sys/types.h",
}
POSIX_PREFIXES = ("sys/", "netinet/", "arpa/", "X11/", "xcb/", "wayland-")
WIN32_HEADERS = {
    "windows.h", "windef.h", "winbase.h", "winuser.h", "wingdi.h", "winnt.h", "winerror.h", "winreg.h",
    "mmsystem.h", "mmreg.h", "commdlg.h", "commctrl.h", "shellapi.h", "shlobj.h", "objbase.h", "ole2.h",
    "rpc.h", "rpcdce.h", "winsock2.h", "ws2tcpip.h", "tchar.h", "io.h", "direct.h", "process.h",
    "uxtheme.h", "dwmapi.h",
}


def forbidden_header(name):
    """Why `name` (an #include <...>) is platform code, or None."""
    if re.match(r"Qt|Q[A-Z]", name):
        return "a Qt header"
    if name in POSIX_HEADERS or name.startswith(POSIX_PREFIXES):
        return "a POSIX or window-system header"
    lower = name.lower()
    if lower in WIN32_HEADERS or re.match(r"win[a-z0-9]*\.h$", lower):
        return "a Win32 header"
    return None


def in_folder(path, folder):
    return path == folder or path.startswith(folder + "/")


def checked_folder(rel):
    """The layer a file belongs to when its includes are checked: 'system', 'core' or None."""
    if any(in_folder(rel, f) for f in SYSTEM_FOLDERS):
        return "system"
    if any(in_folder(rel, f) for f in VIEW_FOLDERS):
        return None
    if any(in_folder(rel, f) for f in CORE_FOLDERS):
        return "core"
    return None


def check_includes(root):
    breaches = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        rel = path.relative_to(root).as_posix()
        if rel.startswith("build/"):
            continue
        layer = checked_folder(rel)
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            bracket, name = match.groups()
            line = text.count("\n", 0, match.start()) + 1
            if layer and bracket == "<":
                why = forbidden_header(name)
                if why:
                    breaches.append(f"{rel}:{line}: includes <{name}>, {why}")
            reaches_app = bracket == '"' and name.startswith("app/")
            if reaches_app and not in_folder(rel, "app") and layer:
                breaches.append(f'{rel}:{line}: includes "{name}" from app/')
    return breaches


def check_compile_commands(root, commands_file):
    breaches = []
    try:
        entries = json.loads(Path(commands_file).read_text())
    except (OSError, ValueError) as error:
        return [f"{commands_file}: cannot be read ({error})"]
    seen = 0
    for entry in entries:
        source = Path(entry["file"])
        if not source.is_absolute():
            source = Path(entry["directory"]) / source
        try:
            rel = source.resolve().relative_to(root.resolve()).as_posix()
        except ValueError:
            continue
        if not checked_folder(rel):
            continue
        seen += 1
        command = entry.get("command") or " ".join(entry.get("arguments", []))
        qt = re.findall(r"\S*(?:[Qq]t6|/Qt[A-Z][A-Za-z]+|-DQT_)\S*", command)
        if qt:
            breaches.append(f"{rel}: compiled with Qt's include folders or definitions ({qt[0]})")
    if seen == 0:
        breaches.append(f"{commands_file}: names none of the system's files")
    return breaches


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    root = Path(sys.argv[1])
    breaches = check_includes(root) + check_compile_commands(root, sys.argv[2])
    for breach in breaches:
        print(breach)
    if breaches:
        print(f"{len(breaches)} layering breach(es)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
