#!/usr/bin/env python3
"""The include-direction check finds what it is there to find.

Each case plants one source file in a small engine tree in a temporary folder and runs
scripts/include_direction.py on it as the build does: an upward include must fail the check and
name the file, line and header; an include that points down must pass.

    include_direction_test.py SOURCE_ROOT
"""

import os
import subprocess
import sys
import tempfile

# (planted file, its text, fails?, what the report must name)
CASES = [
    ("engine/render/text_mesh.cpp", '#include "engine/ui/text_anchor.h"\n', True,
     "engine/render/text_mesh.cpp:1: includes engine/ui/text_anchor.h; engine/ui is above engine/render"),
    ("engine/assets/bundle.h", '#pragma once\n#include "engine/ui/color.h"\n', True,
     "engine/assets/bundle.h:2: includes engine/ui/color.h"),
    ("engine/core/math/vector2.h", '#include "engine/core/object.h"\n', True,
     "engine/core is above engine/core/math"),
    ("engine/core/host_context.h", '#  include "framework/update_config.h"\n', True,
     "engine/core/host_context.h:1: includes framework/update_config.h; the engine includes nothing from framework/"),
    ("engine/webview/wpe/module.cpp", '#include <launcher/launch.h>\n', True,
     "includes launcher/launch.h; the engine includes nothing from launcher/"),
    ("engine/lua/lua_core.cpp", '#include "app/runner.h"\n', True, "nothing from app/"),
    ("engine/net/http.cpp", '#include "tools/server/server.h"\n', True, "nothing from tools/"),
    ("engine/fresh/thing.cpp", '#include "engine/core/object.h"\n', True,
     "engine/fresh has no level"),
    ("engine/core/thing.cpp", '#include "engine/fresh/thing.h"\n', True,
     "engine/fresh/thing.h, in a folder with no level"),
    # Pointing down, sideways within a level, inside the folder, or not an include at all.
    ("engine/ui/text.cpp", '#include "engine/render/font.h"\n#include "engine/core/math/color.h"\n', False, ""),
    ("engine/render/screen.cpp", '#include "engine/audio/audio_device.h"\n', False, ""),
    ("engine/webview/wpe/module.cpp", '#include "engine/webview/web_view.h"\n#include "wpe/wpe.h"\n', False, ""),
    ("engine/render/font.cpp",
     '// #include "engine/ui/color.h" is what this file must not do\n#include <string>\n', False, ""),
]


def run_case(script, relative, text):
    with tempfile.TemporaryDirectory() as root:
        # A repository's top-level folders as the check sees them.
        for folder in ("engine/core", "framework", "launcher", "app", "tools", "docs"):
            os.makedirs(os.path.join(root, folder), exist_ok=True)
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        return subprocess.run([sys.executable, script, root], capture_output=True, text=True)


def main(argv):
    script = os.path.join(argv[1], "scripts", "include_direction.py")
    failures = []
    for relative, text, should_fail, named in CASES:
        run = run_case(script, relative, text)
        if should_fail and (run.returncode != 1 or named not in run.stdout):
            failures.append(f"{relative}: expected a failure naming '{named}', got status "
                            f"{run.returncode}: {run.stdout}{run.stderr}")
        if not should_fail and (run.returncode != 0 or run.stdout):
            failures.append(f"{relative}: expected a pass, got status {run.returncode}: "
                            f"{run.stdout}{run.stderr}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
