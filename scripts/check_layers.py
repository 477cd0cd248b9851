#!/usr/bin/env python3
"""Fails when a project include runs upward between the layers.

    check_layers.py [ROOT]      checks the tree at ROOT (default: this checkout)
    check_layers.py --self-test checks the checker on small planted trees

Each folder may include only itself and the folders listed for it below.
Inside a layer: host/common never uses host/standalone (the launcher builds
on the chrome, not the other way round), and a tool module (tools/tools_*.h
and tools/tools_*/) uses neither another module nor is used by the shared
tool code beside the modules (tools/ffmpeg.h and the like).
"""
import os
import re
import sys
import tempfile

BOTTOM = {"text", "platform", "tk"}
ALLOWED = {
    "text": set(),
    "platform": {"text"},
    "tk": {"text"},
    "look": {"tk", "platform", "text"},
    "blocks": {"tk", "platform", "text", "look"},
    "host": {"tk", "platform", "text", "look", "blocks"},
    "tools": {"tk", "platform", "text", "look", "blocks", "host"},
    "app": {"tk", "platform", "text", "look", "blocks", "host", "tools"},
}
SOURCES = (".h", ".hpp", ".cpp", ".cc", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def tool_unit(path):
    """The unit of a path under tools/: 'tools_x' for a module, else its
    first name without extension (shared code)."""
    parts = path.split("/")
    if len(parts) < 2:
        return None
    first = parts[1] if len(parts) > 2 else os.path.splitext(parts[1])[0]
    return first


def host_part(path):
    parts = path.split("/")
    if len(parts) < 2:
        return None
    return os.path.splitext(parts[1])[0]


def verdict(src, inc):
    """None when `src` may include `inc`, else why not."""
    a, b = src.split("/")[0], inc.split("/")[0]
    if b not in ALLOWED or a not in ALLOWED:
        return None  # a system or generated header, or a file outside the layers
    if a != b:
        return None if b in ALLOWED[a] else f"{a}/ must not use {b}/"
    if a == "host":
        if host_part(src) == "common" and host_part(inc) == "standalone":
            return "host/common must not use host/standalone"
    if a == "tools":
        su, iu = tool_unit(src), tool_unit(inc)
        if su == iu:
            return None
        if iu.startswith("tools_"):
            if su.startswith("tools_"):
                return f"tool module {su} must not use tool module {iu}"
            return f"shared tool code {su} must not use tool module {iu}"
    return None


def check(root):
    faults = []
    for layer in ALLOWED:
        top = os.path.join(root, layer)
        for d, _, files in os.walk(top):
            for f in sorted(files):
                if not f.endswith(SOURCES):
                    continue
                full = os.path.join(d, f)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as fh:
                    text = fh.read()
                for m in INCLUDE.finditer(text):
                    why = verdict(rel, m.group(1))
                    if why:
                        line = text.count("\n", 0, m.start()) + 1
                        faults.append(f"{rel}:{line}: includes \"{m.group(1)}\": {why}")
    return faults


def self_test():
    cases = [
        # (file, its include, upward?)
        ("tk/display.cpp", "text/bidi.h", False),
        ("tk/display.cpp", "blocks/helpers.h", True),
        ("tk/widget.cpp", "host/common.h", True),
        ("look/fonts.cpp", "blocks/helpers/run_bg.h", True),
        ("look/fonts.cpp", "tk/tk.h", False),
        ("blocks/helpers/data_store.cpp", "host/common.h", True),
        ("blocks/helpers/background_window.cpp", "look/theme.h", False),
        ("text/bidi.cpp", "tk/tk.h", True),
        ("platform/linux/x.cpp", "tk/tk.h", True),
        ("host/common/chrome.cpp", "host/standalone.h", True),
        ("host/common/chrome.cpp", "host/common.h", False),
        ("host/standalone.cpp", "host/common.h", False),
        ("tools/tools_daily2/speech_file.cpp", "tools/tools_video.h", True),
        ("tools/tools_daily2/speech_file.cpp", "tools/ffmpeg.h", False),
        ("tools/tools_daily2/x.cpp", "tools/tools_daily2.h", False),
        ("tools/ffmpeg.cpp", "tools/tools_video.h", True),
        ("tools/tools_video/reels.cpp", "tools/tools_video/reels_logic.h", False),
        ("tools/tools_video.h", "tools/ffmpeg.h", False),
        ("tools/x.cpp", "app/TextToSpeech.cpp", True),
        ("app/TextToSpeech.cpp", "tools/tools_daily2.h", False),
    ]
    failed = 0
    for src, inc, upward in cases:
        with tempfile.TemporaryDirectory() as root:
            path = os.path.join(root, src)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as fh:
                fh.write(f'// planted\n#include <vector>\n#include "{inc}"\n')
            found = check(root)
            if bool(found) != upward:
                failed += 1
                print(f"self-test: {src} including {inc}: expected "
                      f"{'a fault' if upward else 'none'}, got {found}")
            elif upward and f"{src}:3:" not in found[0]:
                failed += 1
                print(f"self-test: wrong place reported: {found[0]}")
    if failed:
        return 1
    print(f"self-test: {len(cases)} planted trees judged right")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = check(root)
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} include(s) run upward between the layers")
        return 1
    print("layers: every include runs downward")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
