#!/usr/bin/env python3
"""The hub adapter's INF for Windows 7 to 8.1, as the package ships it.

No Windows 7 is at hand to install it on, so this checks what can be checked
without one: CR LF text in ASCII; the sections Windows reads, each one that
is named existing; the port class; the one hardware id, for both 64- and
32-bit Windows; the system's own usbser.sys as the service; and every
%string% defined. Usage: hub_driver_inf_test.py INF
"""
import re
import sys

HARDWARE_ID = r"USB\VID_1A86&PID_55D3"
PORTS_CLASS_GUID = "{4D36E978-E325-11CE-BFC1-08002BE10318}"
# Sections a file may name when it includes the system's modem INF, which holds them.
FROM_MDMCPQ = {"fakemodemcopyfilesection"}

failures = []


def check(what, condition):
    print(("ok: " if condition else "FAILED: ") + what)
    if not condition:
        failures.append(what)


def parse(text):
    """Sections by lower-case name, each a list of (key, value) with value None for a bare line."""
    sections, current = {}, None
    for raw in text.split("\r\n"):
        line = raw.split(";", 1)[0].strip()
        if not line:
            continue
        header = re.fullmatch(r"\[([^\]]+)\]", line)
        if header:
            current = sections.setdefault(header.group(1).lower(), [])
        elif current is not None:
            key, sep, value = line.partition("=")
            current.append((key.strip(), value.strip() if sep else None))
    return sections


def values(section, key):
    return [v for k, v in section if k.lower() == key.lower()]


def main(path):
    data = open(path, "rb").read()
    check("the INF is ASCII", all(b < 0x80 for b in data))
    text = data.decode("ascii", "replace")
    check("every line ends with CR LF", "\n" not in text.replace("\r\n", "") and text.endswith("\r\n"))
    sections = parse(text)

    version = sections.get("version", [])
    check("[Version] says Windows NT", values(version, "Signature") == ['"$Windows NT$"'])
    check("the port class, by name and GUID",
          values(version, "Class") == ["Ports"] and values(version, "ClassGuid") == [PORTS_CLASS_GUID])
    check("a provider and a driver date and version",
          values(version, "Provider") != []
          and re.fullmatch(r"\d\d/\d\d/\d{4},\d+\.\d+\.\d+\.\d+", (values(version, "DriverVer") or [""])[0]))

    manufacturer = sections.get("manufacturer", [])
    check("one manufacturer", len(manufacturer) == 1)
    models, *decorations = [part.strip() for part in manufacturer[0][1].split(",")] if manufacturer else [""]
    check("models for 64- and 32-bit Windows", {d.lower() for d in decorations} == {"ntamd64", "ntx86"})

    install_sections = set()
    for decoration in decorations:
        entries = sections.get(f"{models}.{decoration}".lower(), [])
        ids = [v.split(",", 1)[1].strip() for _, v in entries if v and "," in v]
        check(f"[{models}.{decoration}] names the hub adapter's port and nothing else", ids == [HARDWARE_ID])
        install_sections |= {v.split(",", 1)[0].strip().lower() for _, v in entries if v}

    for name in install_sections:
        install = sections.get(name + ".nt", sections.get(name))
        check(f"the install section {name} exists", install is not None)
        install = install or []
        includes_modem = [v.lower() for v in values(install, "Include")] == ["mdmcpq.inf"]
        for key in ("CopyFiles", "AddReg"):
            for named in values(install, key):
                for section in named.split(","):
                    section = section.strip().lower()
                    check(f"{key} {section} exists",
                          section in sections or (includes_modem and section in FROM_MDMCPQ))
        registry = sections.get(next(iter(values(install, "AddReg")), "").lower(), [])
        check("the port's driver is usbser.sys",
              any(k.replace(" ", "") == "HKR,,NTMPDriver,,usbser.sys" for k, _ in registry))
        services = sections.get(name + ".nt.services", [])
        added = [v.split(",") for v in values(services, "AddService")]
        check("one service, usbser, as the device's function driver",
              len(added) == 1 and added[0][0].strip().lower() == "usbser" and added[0][1].strip() == "0x00000002")
        service = sections.get(added[0][2].strip().lower(), []) if added and len(added[0]) > 2 else []
        check("the service runs the system's own usbser.sys",
              values(service, "ServiceBinary") == [r"%12%\usbser.sys"] and values(service, "ServiceType") == ["1"])

    strings = {k.lower() for k, _ in sections.get("strings", [])}
    used = {token.lower() for token in re.findall(r"%([A-Za-z]\w*)%", text)}
    check("every %string% is defined in [Strings]", used <= strings and bool(used))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
