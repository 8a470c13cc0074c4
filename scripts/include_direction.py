#!/usr/bin/env python3
"""Checks that the engine's includes point down.

The engine is layered: each folder under engine/ has a level, and a source file may include
headers of its own level or of a level below it, never of a level above. Nothing under engine/
includes a folder outside it (framework/, launcher/, platform/, luahost/, components/, app/,
tools/, cli/, ...): the engine knows nothing of the game or of the programs built on it.
CMake does not see these arrows when they are header-only, so this script reads the sources.

    include_direction.py [SOURCE_ROOT]

Prints one line per upward include and exits 1 when there is any; exits 0 and prints nothing
when every include points down. A folder under engine/ that is missing from LEVELS is an error
too: a new folder is placed in the order when it is made, not guessed.
"""

import os
import re
import sys

# The engine's folders, lowest first. A file belongs to the longest folder of this table that
# holds it (engine/core/math before engine/core); its sub-folders (engine/webview/wpe,
# engine/render/shaders) belong to it.
LEVELS = {
    # The value types every folder shares: colours, vectors, text anchors.
    "engine/core/math": 0,
    # Objects, components, scenes, the frame loop, routines, log, the host context.
    "engine/core": 1,
    # Services that need only the core.
    "engine/json": 2,
    "engine/image": 2,
    "engine/lua": 2,
    "engine/bridge": 2,
    "engine/location": 2,
    # Files (with their script registrations).
    "engine/io": 3,
    # Asset bundles and HTTP, on files.
    "engine/assets": 4,
    "engine/net": 4,
    # Drawing and sound, on assets.
    "engine/render": 5,
    "engine/audio": 5,
    # UI controls, drawn by the renderer.
    "engine/ui": 6,
    # What animates, plays or shows on top of the UI.
    "engine/animation": 7,
    "engine/tween": 7,
    "engine/timeline": 7,
    "engine/media": 7,
    "engine/webview": 7,
}

SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp", ".mm")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def folder_of(path):
    """The LEVELS folder that holds a path under engine/ (a file or an included header), or None."""
    best = None
    for folder in LEVELS:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def top_level_folders(root):
    """The repository's own top-level folders other than engine/: none of them may be included."""
    return {
        name
        for name in os.listdir(root)
        if name != "engine" and not name.startswith(".") and os.path.isdir(os.path.join(root, name))
    }


def check(root):
    """Every upward include under ROOT/engine, as lines "file:line: what is wrong"."""
    outside = top_level_folders(root)
    problems = []
    engine = os.path.join(root, "engine")
    for directory, subdirs, files in os.walk(engine):
        subdirs.sort()
        relative_dir = os.path.relpath(directory, root).replace(os.sep, "/")
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            source = f"{relative_dir}/{name}"
            home = folder_of(source)
            if home is None:
                problems.append(f"{source}: {relative_dir} has no level; add its folder to LEVELS in "
                                f"scripts/include_direction.py")
                continue
            with open(os.path.join(directory, name), encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    header = match.group(1)
                    first = header.split("/", 1)[0]
                    if first in outside:
                        problems.append(f"{source}:{number}: includes {header}; the engine includes "
                                        f"nothing from {first}/")
                    elif first == "engine":
                        target = folder_of(header)
                        if target is None:
                            problems.append(f"{source}:{number}: includes {header}, in a folder with no "
                                            f"level in scripts/include_direction.py")
                        elif LEVELS[target] > LEVELS[home]:
                            problems.append(f"{source}:{number}: includes {header}; {target} is above "
                                            f"{home}")
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    if not os.path.isdir(os.path.join(root, "engine")):
        print(f"include_direction.py: {root} has no engine/ folder; give the source root", file=sys.stderr)
        return 2
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) point up the engine's layers (see docs/engine.md)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
