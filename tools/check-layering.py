#!/usr/bin/env python3
"""Fails when the program's code reaches past its layer.

- The system's folders (app/, form/, keyboard/, accompaniment/, score/) see nothing but the C++ standard
  library, one another (app/ only from app/), resources/, and the headers of engine/ and platform/: every
  header they reach, through any chain of includes, is one of those, and each of those includes nothing
  else.
- The toolkit core (platform/ui without its views) includes no Qt, POSIX, window-system or Win32 header.
- Both are compiled with no include folder but the project's own: no library's, Qt's above all.
- The engine (engine/) is the same on every system: it includes no Qt, POSIX, window-system or Win32
  header (those stay in platform/), and nothing of the system's folders above it.
- Nothing in platform/ includes anything of engine/, and no folder but app/ includes anything of app/.

Prints every breach and exits with 1 when there is one.

Usage: check-layering.py SOURCE_DIR COMPILE_COMMANDS_JSON
"""

import json
import re
import sys
from pathlib import Path

SYSTEM_FOLDERS = ["app", "form", "keyboard", "accompaniment", "score"]
# What the system's folders may include besides one another.
INTERFACE_FOLDERS = ["resources", "engine", "platform"]
CORE_FOLDERS = ["platform/ui"]
VIEW_FOLDERS = ["platform/ui/qt", "platform/ui/win32"]
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)

# The C++ standard library's headers (C++20), and the C library's as C++ offers them.
STANDARD_HEADERS = set("""
algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex concepts
condition_variable coroutine deque exception execution expected filesystem format forward_list fstream
functional future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale
map memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept stop_token
streambuf string string_view strstream syncstream system_error thread tuple type_traits typeindex
typeinfo unordered_map unordered_set utility valarray variant vector version
cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg cstddef
cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
assert.h ctype.h errno.h fenv.h float.h inttypes.h limits.h locale.h math.h setjmp.h signal.h stdarg.h
stddef.h stdint.h stdio.h stdlib.h string.h time.h uchar.h wchar.h wctype.h
""".split())

POSIX_HEADERS = {
    "unistd.h", "pthread.h", "fcntl.h", "dirent.h", "dlfcn.h", "poll.h", "termios.h", "pwd.h", "grp.h",
    "sched.h", "semaphore.h", "spawn.h", "syslog.h", "glob.h", "fnmatch.h", "libgen.h", "strings.h",
    "iconv.h", "langinfo.h", "netdb.h", "regex.h", "utime.h", "aio.h", "mqueue.h", "wordexp.h", "ftw.h",
    "nl_types.h", "malloc.h",
}
POSIX_PREFIXES = ("sys/", "netinet/", "arpa/", "X11/", "xcb/", "wayland-")
WIN32_HEADERS = {
    "windows.h", "windef.h", "winbase.h", "winuser.h", "wingdi.h", "winnt.h", "winerror.h", "winreg.h",
    "mmsystem.h", "mmreg.h", "commdlg.h", "commctrl.h", "shellapi.h", "shlobj.h", "objbase.h", "ole2.h",
    "rpc.h", "rpcdce.h", "winsock2.h", "ws2tcpip.h", "tchar.h", "io.h", "direct.h", "process.h",
    "uxtheme.h", "dwmapi.h",
}


def platform_header(name):
    """Why `name` (an #include <...>) is code of one platform, or None."""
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


def in_any(path, folders):
    return any(in_folder(path, f) for f in folders)


def layer_of(rel):
    """The layer a file belongs to when its includes are checked: 'system', 'core', 'engine',
    'platform' or None."""
    if in_any(rel, SYSTEM_FOLDERS):
        return "system"
    if in_folder(rel, "engine"):
        return "engine"
    if in_any(rel, VIEW_FOLDERS):
        return "platform"
    if in_any(rel, CORE_FOLDERS):
        return "core"
    if in_folder(rel, "platform"):
        return "platform"
    return None


class Tree:
    """The sources under the root, their includes read once."""

    def __init__(self, root):
        self.root = root
        self.includes = {}

    def sources(self):
        for path in sorted(self.root.rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            rel = path.relative_to(self.root).as_posix()
            if not rel.startswith("build/"):
                yield rel

    def includes_of(self, rel):
        """[(line, bracket, name)] of the file."""
        if rel not in self.includes:
            text = (self.root / rel).read_text(encoding="utf-8", errors="replace")
            self.includes[rel] = [
                (text.count("\n", 0, m.start()) + 1, m.group(1), m.group(2)) for m in INCLUDE.finditer(text)
            ]
        return self.includes[rel]

    def resolve(self, rel, name):
        """The file a quoted include names, from the root or beside the including file; None when neither."""
        for candidate in (Path(name), Path(rel).parent / name):
            if (self.root / candidate).is_file():
                return candidate.as_posix()
        return None


def check_direct_includes(tree):
    breaches = []
    for rel in tree.sources():
        layer = layer_of(rel)
        for line, bracket, name in tree.includes_of(rel):
            where = f"{rel}:{line}"
            if bracket == "<" and layer in ("core", "engine"):
                why = platform_header(name)
                if why:
                    breaches.append(f"{where}: includes <{name}>, {why}")
            if bracket != '"':
                continue
            if name.startswith("app/") and not in_folder(rel, "app") and layer:
                breaches.append(f'{where}: includes "{name}" from app/')
            if layer == "platform" and name.startswith("engine/"):
                breaches.append(f'{where}: includes "{name}": platform/ never includes engine/')
            if layer == "engine" and in_any(name, SYSTEM_FOLDERS):
                breaches.append(f'{where}: includes "{name}": the engine sits below the system\'s folders')
    return breaches


def check_what_system_code_sees(tree):
    """Every header a file of the system's folders reaches is the standard library's or one of ours that
    the system's folders may use, and so is everything those headers include in turn."""
    breaches = []
    for rel in tree.sources():
        if layer_of(rel) != "system":
            continue
        seen = {rel}
        queue = [(rel, [])]  # a file, and the headers that lead from `rel` to it
        while queue:
            current, chain = queue.pop(0)
            through = " through " + " -> ".join(chain) if chain else ""
            for line, bracket, name in tree.includes_of(current):
                where = f"{rel}:{line}" if current == rel else rel
                if bracket == "<":
                    if name not in STANDARD_HEADERS:
                        why = platform_header(name) or "a header outside the standard library"
                        breaches.append(f"{where}: sees <{name}>, {why}{through}")
                    continue
                target = tree.resolve(current, name)
                if target is None:
                    breaches.append(f'{where}: includes "{name}", which is no file of the tree{through}')
                elif not (in_any(target, SYSTEM_FOLDERS) or in_any(target, INTERFACE_FOLDERS)):
                    breaches.append(f'{where}: sees "{target}", outside form/, engine/ and platform/{through}')
                elif in_any(target, INTERFACE_FOLDERS) and Path(target).suffix not in (".h", ".hpp"):
                    breaches.append(f'{where}: includes "{target}", which is no header{through}')
                elif target not in seen:
                    seen.add(target)
                    queue.append((target, chain + [target]))
    return breaches


def check_compile_commands(root, commands_file):
    breaches = []
    try:
        entries = json.loads(Path(commands_file).read_text())
    except (OSError, ValueError) as error:
        return [f"{commands_file}: cannot be read ({error})"]
    ours = [root.resolve(), Path(commands_file).resolve().parent]
    seen = 0
    for entry in entries:
        source = Path(entry["file"])
        if not source.is_absolute():
            source = Path(entry["directory"]) / source
        try:
            rel = source.resolve().relative_to(root.resolve()).as_posix()
        except ValueError:
            continue
        if layer_of(rel) not in ("system", "core"):
            continue
        seen += 1
        words = entry.get("arguments") or entry.get("command", "").split()
        folders = []
        for i, word in enumerate(words):
            for flag in ("-isystem", "-iquote", "-idirafter", "-I"):
                if word == flag and i + 1 < len(words):
                    folders.append(words[i + 1])
                elif word.startswith(flag) and len(word) > len(flag) and flag == "-I":
                    folders.append(word[2:])
        for folder in folders:
            path = Path(folder)
            if not path.is_absolute():
                path = Path(entry["directory"]) / path
            path = path.resolve()
            if not any(path == base or base in path.parents for base in ours):
                breaches.append(f"{rel}: compiled with the include folder {folder}, a library's, not the project's")
                break
        qt = [w for w in words if w.startswith("-DQT_")]
        if qt:
            breaches.append(f"{rel}: compiled with Qt's definitions ({qt[0]})")
    if seen == 0:
        breaches.append(f"{commands_file}: names none of the system's files")
    return breaches


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    root = Path(sys.argv[1])
    tree = Tree(root)
    breaches = check_direct_includes(tree) + check_what_system_code_sees(tree) + check_compile_commands(root, sys.argv[2])
    for breach in breaches:
        print(breach)
    if breaches:
        print(f"{len(breaches)} layering breach(es)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
