#!/usr/bin/env bash
# Checks of the built DINPUT.DLL itself, read from the file: the export directory (module name,
# names, ordinals 1..8 in alphabetical order, none decorated), the import list (system libraries
# only), the header's DLL characteristics (exception handlers allowed) and the version record.
# Needs no Wine. Argument: the target build folder. With --stripped first, the DLL is a released,
# stripped copy: the checks that read its symbol table are left out (and said to be), the others
# run as for the build's own DLL.
set -euo pipefail
stripped=0
if [[ ${1:-} == --stripped ]]; then stripped=1; shift; fi
build=${1:?usage: binary.test.sh [--stripped] <target build folder>}
dll="$build/dist/DINPUT.DLL"
[[ -f $dll ]] || { echo "missing $dll" >&2; exit 1; }

if [[ $stripped == 1 ]]; then
    echo "stripped DLL: the static initialiser and export-to-function checks need symbols and are left out"
    symbols=
else
    # The checks below read the DLL's symbol table; on a stripped DLL they would see nothing and pass.
    symbols=$(i686-w64-mingw32-nm "$dll") || { echo "nm cannot read $dll" >&2; exit 1; }
    if ! grep -q ' T _DllMain@12$' <<<"$symbols"; then
        echo "nm sees no symbol of DINPUT.DLL (stripped?): its symbol checks cannot be made" >&2
        exit 1
    fi
fi

# Loading the library runs none of our code: no static initialisers, and none of the C++ runtime's
# exception support, which brings one along (it allocates an emergency pool at load time).
if initialisers=$(grep -E '_GLOBAL__sub_I|__gxx_personality' <<<"$symbols"); then
    echo "DINPUT.DLL runs code when it is loaded:" >&2
    echo "$initialisers" >&2
    exit 1
fi

# Code symbols as name=address, for matching each export with the function that serves it.
MORVANE_CODE_SYMBOLS=$(awk '$2 == "T" { print $3 "=" $1 }' <<<"$symbols") python3 - "$dll" <<'PY'
import os, struct, sys

data = open(sys.argv[1], "rb").read()
failures = []
def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")

pe = struct.unpack_from("<I", data, 0x3C)[0]
assert data[pe:pe + 4] == b"PE\0\0", "not a PE file"
machine, nsections, _, _, _, optsize, characteristics = struct.unpack_from("<HHIIIHH", data, pe + 4)
check("machine (i386)", machine, 0x14C)
check("is a DLL", bool(characteristics & 0x2000), True)
opt = pe + 24
check("32-bit optional header", struct.unpack_from("<H", data, opt)[0], 0x10B)
# The fault guards put exception handlers of the DLL's own on the thread's chain; Windows ignores
# those of an image marked as having none (IMAGE_DLLCHARACTERISTICS_NO_SEH).
dll_characteristics = struct.unpack_from("<H", data, opt + 70)[0]
check("no NO_SEH mark", dll_characteristics & 0x0400, 0)
ndirs = struct.unpack_from("<I", data, opt + 92)[0]
dirs = [struct.unpack_from("<II", data, opt + 96 + 8 * i) for i in range(ndirs)]
sections = []
for i in range(nsections):
    s = opt + optsize + 40 * i
    vsize, va, rawsize, rawptr = struct.unpack_from("<IIII", data, s + 8)
    sections.append((va, max(vsize, rawsize), rawptr))

def off(rva):
    for va, size, raw in sections:
        if va <= rva < va + size:
            return raw + rva - va
    raise ValueError(f"rva {rva:#x} outside every section")

def cstr(rva):
    o = off(rva)
    return data[o:data.index(b"\0", o)].decode("ascii")

# Export directory.
exp_rva = dirs[0][0]
(_, _, _, _, name_rva, base, nfuncs, nnames, funcs_rva, names_rva,
 ords_rva) = struct.unpack_from("<IIHHIIIIIII", data, off(exp_rva))
check("module name", cstr(name_rva), "DINPUT.DLL")
check("ordinal base", base, 1)
check("number of functions", nfuncs, 8)
names = [cstr(struct.unpack_from("<I", data, off(names_rva) + 4 * i)[0]) for i in range(nnames)]
ordinals = [base + struct.unpack_from("<H", data, off(ords_rva) + 2 * i)[0] for i in range(nnames)]
expected = ["DirectInputCreateA", "DirectInputCreateEx", "DirectInputCreateW", "DllCanUnloadNow",
            "DllGetClassObject", "DllMain", "DllRegisterServer", "DllUnregisterServer"]
check("exports by ordinal", sorted(zip(ordinals, names)), list(zip(range(1, 9), expected)))
functions = [struct.unpack_from("<I", data, off(funcs_rva) + 4 * i)[0] for i in range(nfuncs)]
check("every ordinal has its own code", len(set(functions)), 8)
# Each export is the function written for it (two swapped in the .def file would pass the rest).
image_base = struct.unpack_from("<I", data, opt + 28)[0]
symbols = dict(line.split("=", 1) for line in os.environ["MORVANE_CODE_SYMBOLS"].split())
served_by = {
    "DirectInputCreateA": "_ShimDirectInputCreateA@16",
    "DirectInputCreateEx": "_ShimDirectInputCreateEx@20",
    "DirectInputCreateW": "_ShimDirectInputCreateW@16",
    "DllCanUnloadNow": "_ShimDllCanUnloadNow@0",
    "DllGetClassObject": "_ShimDllGetClassObject@12",
    "DllMain": "_DllMain@12",
    "DllRegisterServer": "_ShimDllRegisterServer@0",
    "DllUnregisterServer": "_ShimDllUnregisterServer@0",
}
for name, ordinal in zip(names, ordinals):
    symbol = served_by.get(name)
    if symbol is None:
        continue
    if not symbols:
        continue  # a stripped copy: nothing to match the exports against
    address = symbols.get(symbol)
    if address is None:
        failures.append(f"export {name}: no symbol {symbol} in the DLL")
        continue
    check(f"export {name} is {symbol}", f"{image_base + functions[ordinal - base]:08x}", address.lower())

# Import list: only libraries that every Windows system has.
system = {"kernel32.dll", "user32.dll", "msvcrt.dll"}
imports = []
imp = off(dirs[1][0])
while True:
    lookup, _, _, name_rva, thunk = struct.unpack_from("<IIIII", data, imp)
    if name_rva == 0:
        break
    imports.append(cstr(name_rva).lower())
    imp += 20
check("imports only system libraries", sorted(set(imports) - system), [])
check("imports no dinput", [d for d in imports if "dinput" in d], [])

# Version record: RT_VERSION (16) in the resource tree, then the VS_VERSIONINFO blocks.
if dirs[2][0] == 0:
    print("\n".join(failures + ["no resources, so no version record"]))
    sys.exit(1)
rsrc = off(dirs[2][0])
def entries(dir_off):
    named, ids = struct.unpack_from("<HH", data, dir_off + 12)
    for i in range(named + ids):
        ident, target = struct.unpack_from("<II", data, dir_off + 16 + 8 * i)
        yield ident, target
def first_leaf(target):
    while target & 0x80000000:
        target = next(entries(rsrc + (target & 0x7FFFFFFF)))[1]
    rva, size = struct.unpack_from("<II", data, rsrc + target)
    return data[off(rva):off(rva) + size]
versions = [t for ident, t in entries(rsrc) if ident == 16]
check("one version record", len(versions), 1)
info = first_leaf(versions[0])

def block(buf, at):
    length, value_len, kind = struct.unpack_from("<HHH", buf, at)
    end_key = at + 6
    while buf[end_key:end_key + 2] != b"\0\0":
        end_key += 2
    key = buf[at + 6:end_key].decode("utf-16-le")
    value_at = (end_key + 2 + 3) & ~3
    value_size = value_len * 2 if kind == 1 else value_len
    value = buf[value_at:value_at + value_size]
    children, child = [], (value_at + value_size + 3) & ~3
    while child < at + length:
        c = block(buf, child)
        children.append(c)
        child = (child + c[3] + 3) & ~3
    return key, value, children, length

key, fixed, children, _ = block(info, 0)
check("record key", key, "VS_VERSION_INFO")
sig, _, fv_ms, fv_ls, pv_ms, pv_ls = struct.unpack_from("<IIIIII", fixed, 0)
check("fixed info signature", sig, 0xFEEF04BD)
def dotted(ms, ls):
    return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
check("binary file version", dotted(fv_ms, fv_ls), "1.5.1.0")
check("binary product version", dotted(pv_ms, pv_ls), "1.5.1.0")
strings = {}
for k, _, tables, _ in children:
    if k == "StringFileInfo":
        for _, _, values, _ in tables:
            for name, value, _, _ in values:
                strings[name] = value.decode("utf-16-le").rstrip("\0")
want = {
    "FileVersion": "1.5.1.0",
    "ProductVersion": "1.5.1.0",
    "InternalName": "DINPUT",
    "OriginalFilename": "DINPUT.DLL",
    "FileDescription": "Lumtrax",
    "ProductName": "Lumtrax",
    "Comments": "This file is a shim that intercepts calls to the real DINPUT.DLL.",
}
for name, value in want.items():
    check(f"version string {name}", strings.get(name), value)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"DINPUT.DLL: 8 exports, imports {sorted(set(imports))}, version strings as expected")
PY
