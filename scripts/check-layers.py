#!/usr/bin/env python3
"""Checks that the includes between the folders of src/ point one way only, as the libraries
of src/CMakeLists.txt link: a folder includes only itself and the folders below it."""
import pathlib
import re
import sys

# The folders each folder's library links directly.
LINKS = {
    "support": set(),
    "evolution": {"support"},
    "automata": {"evolution"},
    "simulator": {"support"},
    "flight": {"simulator", "automata"},
    "driver": {"flight"},
}


def below(folder):
    """Every folder under folder, through its links."""
    found = set()
    for linked in LINKS[folder]:
        found |= {linked} | below(linked)
    return found


BELOW = {folder: below(folder) for folder in LINKS}

src = pathlib.Path(__file__).resolve().parent.parent / "src"
wrong = []
for path in sorted(src.rglob("*.[ch]pp")):
    folder = path.relative_to(src).parts[0]
    for number, line in enumerate(path.read_text().splitlines(), 1):
        m = re.match(r'\s*#\s*include\s+"([a-z_]+)/', line)
        if m and m.group(1) != folder and m.group(1) not in BELOW.get(folder, set()):
            wrong.append(f"src/{path.relative_to(src)}:{number}: {folder}/ includes {m.group(1)}/")
if set(p.name for p in src.iterdir() if p.is_dir()) != set(BELOW):
    wrong.append("the folders of src/ are not those this check knows: " +
                 ", ".join(sorted(p.name for p in src.iterdir() if p.is_dir())))
print("\n".join(wrong) if wrong else "includes between the folders of src/ point one way")
sys.exit(1 if wrong else 0)
