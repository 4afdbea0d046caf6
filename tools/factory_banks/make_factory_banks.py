#!/usr/bin/env python3
"""Writes the three factory bank texts as C++ constants (FactoryBanks.h / FactoryBanks.cpp).

Usage: make_factory_banks.py <output dir>

The presets are authored below as readable settings; this script only lays them out in the bank
form the product reads: one line of JSON, keys in a fixed order, every parameter value either "0"
or written with six decimals. The programs use the older parameter layout (five amplifier models,
six cabinet steps); the application brings them up to date when it loads them.
"""
import sys
from pathlib import Path

APPLICATION = "QRV Velmora - Ardmoor"
VENDOR = "Quarvel"

PARAMETER_ORDER = [
    "Input Level", "Tuner Status", "Noise Gate Status", "Noise Gate Threshold", "Stomps Status",
    "Delay Status", "Delay Delay Time", "Delay Delay Tempo", "Delay BPM Sync", "Delay Feedback",
    "Delay Mix", "Delay Position", "Reverb Status", "Reverb Wet Level", "Reverb Pre Delay",
    "Reverb Time", "Reverb Position", "OD Status", "OD Model", "Amp Status", "Amp Model",
    "OD1 Drive", "OD1 Tone", "OD1 Level",
] + [f"Amp{a} {p}" for a in range(1, 6) for p in ("Mode", "Gain", "Bass", "Mids", "Treble", "Presence", "Volume")] + [
    "Cab Status", "Cab Model", "Routing", "Output Level",
]
assert len(PARAMETER_ORDER) == 63

# Older layout: amplifier k (1..5) and cabinet step k (1..6; step 6 is an impulse-response file).
AMP_MODEL = {1: 0.0, 2: 0.3, 3: 0.5, 4: 0.7, 5: 0.9}
AMP1_ALT = 0.1  # also amplifier 1 on the older five-model scale
CAB_MODEL = {1: 0.083333, 2: 0.25, 3: 0.416667, 4: 0.583333, 5: 0.75, 6: 0.916667}
ROUTING = {"mono": 0.0, "mono/stereo": 0.166667, "stereo": 0.5}
# The application takes the routing from the preset's metadata; the parameter only mirrors it.
ROUTING_METADATA = {"mono": "Mono", "mono/stereo": "Mono/Stereo", "stereo": "Stereo"}
IR_FOLDER = "${documents}/QRV/Velmora/Ardmoor/IRs/"


def value_text(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if v == 0:
        return "0"
    return "%f" % v


def string_text(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def program(name, amp, cab, tone, *, amp_model=None, mode=0.5, od=None, delay=None, reverb=None,
            input_level=0.5, gate=0.0, output=0.5, routing="mono"):
    """tone: (gain, bass, mids, treble, presence, volume) of the chosen amplifier.
    od: (drive, tone, level); delay: (time, feedback, mix) or with a tempo (time, feedback, mix, tempo);
    reverb: (wet, time) before the amplifier, or (wet, time, 'post') after the cabinet."""
    values = {n: 0.5 for n in PARAMETER_ORDER}
    gain, bass, mids, treble, presence, volume = tone
    values.update({
        "Input Level": input_level, "Tuner Status": 1.0, "Noise Gate Status": 0.0,
        "Noise Gate Threshold": gate, "Stomps Status": 1.0 if (od or delay or reverb) else 0.0,
        "Delay Status": 0.0, "Delay Delay Time": 0.35, "Delay Delay Tempo": 0.5, "Delay BPM Sync": 0.0,
        "Delay Feedback": 0.3, "Delay Mix": 0.25, "Delay Position": 1.0,
        "Reverb Status": 0.0, "Reverb Wet Level": 0.2, "Reverb Pre Delay": 0.0, "Reverb Time": 0.4,
        "Reverb Position": 1.0, "OD Status": 0.0, "OD Model": 0.0, "Amp Status": 1.0,
        "Amp Model": AMP_MODEL[amp] if amp_model is None else amp_model,
        "OD1 Drive": 0.5, "OD1 Tone": 0.5, "OD1 Level": 0.5,
        f"Amp{amp} Mode": mode, f"Amp{amp} Gain": gain, f"Amp{amp} Bass": bass, f"Amp{amp} Mids": mids,
        f"Amp{amp} Treble": treble, f"Amp{amp} Presence": presence, f"Amp{amp} Volume": volume,
        "Cab Status": 1.0, "Cab Model": CAB_MODEL[cab], "Routing": ROUTING[routing], "Output Level": output,
    })
    if od:
        values.update({"OD Status": 1.0, "OD1 Drive": od[0], "OD1 Tone": od[1], "OD1 Level": od[2]})
    if delay:
        values.update({"Delay Status": 1.0, "Delay Delay Time": delay[0], "Delay Feedback": delay[1],
                       "Delay Mix": delay[2]})
        if len(delay) > 3:
            values.update({"Delay BPM Sync": 1.0, "Delay Delay Tempo": delay[3]})
    if reverb:
        values.update({"Reverb Status": 1.0, "Reverb Wet Level": reverb[0], "Reverb Time": reverb[1],
                       "Reverb Position": 1.0 if len(reverb) > 2 else 0.0})
    return {"name": name, "values": values, "routing": ROUTING_METADATA[routing]}


def ardmoor_programs():
    p = []
    p.append(program("01 QJ Amp 1", 1, 1, (0.55, 0.55, 0.45, 0.6, 0.5, 0.5)))
    p.append(program("02 QJ Amp 2", 2, 2, (0.6, 0.5, 0.55, 0.55, 0.55, 0.5)))
    p.append(program("03 QJ Amp 3", 3, 3, (0.45, 0.5, 0.5, 0.6, 0.5, 0.55)))
    p.append(program("04 QJ Amp 4", 4, 4, (0.35, 0.55, 0.5, 0.55, 0.45, 0.5), reverb=(0.18, 0.35)))
    p.append(program("05 QJ Amp 5", 5, 5, (0.3, 0.5, 0.45, 0.6, 0.5, 0.5), reverb=(0.22, 0.45)))
    p.append(program("06 Crystal Clean", 4, 4, (0.2, 0.45, 0.5, 0.65, 0.55, 0.5),
                     delay=(0.38, 0.25, 0.18), reverb=(0.25, 0.5, "post"), routing="mono/stereo"))
    p.append(program("07 Round Clean", 5, 5, (0.25, 0.6, 0.45, 0.45, 0.4, 0.55), reverb=(0.2, 0.4, "post")))
    # Artists and songs (fictional).
    p.append(program("08 Iron Lantern - Coldwater", 1, 1, (0.75, 0.6, 0.35, 0.6, 0.55, 0.5), gate=0.3))
    p.append(program("09 Hollow Pines - Ember Road", 2, 2, (0.55, 0.5, 0.6, 0.5, 0.5, 0.5), od=(0.3, 0.55, 0.7)))
    p.append(program("10 Saltmarsh - Paper Kites", 3, 3, (0.4, 0.45, 0.55, 0.6, 0.55, 0.5),
                     delay=(0.3, 0.35, 0.22, 0.5), routing="stereo"))
    p.append(program("11 Grey Meridian - Undertow", 1, 2, (0.85, 0.65, 0.3, 0.55, 0.6, 0.45),
                     amp_model=AMP1_ALT, od=(0.1, 0.6, 0.8), gate=0.4))
    p.append(program("12 Velvet Static - Night Bus", 4, 4, (0.3, 0.5, 0.5, 0.6, 0.5, 0.5),
                     reverb=(0.3, 0.6, "post"), routing="mono/stereo"))
    p.append(program("13 Copper Tide - Driftwood", 5, 5, (0.5, 0.55, 0.5, 0.5, 0.5, 0.5), od=(0.45, 0.5, 0.6)))
    p.append(program("14 The Quiet Hours - Sleepwalk", 4, 4, (0.15, 0.5, 0.5, 0.55, 0.5, 0.5),
                     delay=(0.45, 0.45, 0.3), reverb=(0.35, 0.7, "post"), routing="stereo"))
    p.append(program("15 Rust Parade - Tin Crown", 2, 3, (0.7, 0.55, 0.45, 0.6, 0.6, 0.5), gate=0.25))
    p.append(program("16 Northbound Ash - Gravel", 1, 1, (0.9, 0.7, 0.25, 0.6, 0.65, 0.45),
                     od=(0.0, 0.65, 0.85), gate=0.5))
    p.append(program("17 Lumen Fields - Slow Signal", 3, 3, (0.35, 0.5, 0.5, 0.65, 0.5, 0.5),
                     delay=(0.25, 0.2, 0.2, 0.4), routing="mono/stereo"))
    p.append(program("18 Marble Arcade - Overpass", 2, 2, (0.65, 0.5, 0.55, 0.55, 0.5, 0.5),
                     delay=(0.32, 0.3, 0.2)))
    p.append(program("19 Sable Coast - Lighthouse", 5, 5, (0.4, 0.5, 0.55, 0.55, 0.45, 0.5),
                     reverb=(0.25, 0.5)))
    p.append(program("20 Fern & Flint - Sparrow", 4, 4, (0.25, 0.45, 0.55, 0.65, 0.55, 0.5),
                     od=(0.35, 0.6, 0.55)))
    p.append(program("21 Obsidian Choir - Low Orbit", 1, 2, (0.8, 0.6, 0.4, 0.55, 0.55, 0.5),
                     delay=(0.4, 0.3, 0.15), gate=0.35))
    p.append(program("22 Pale Harbour - Tidewater", 3, 3, (0.5, 0.5, 0.5, 0.5, 0.5, 0.5),
                     reverb=(0.28, 0.55, "post")))
    p.append(program("23 Brickwork - Red Line", 2, 2, (0.75, 0.6, 0.5, 0.6, 0.55, 0.5),
                     od=(0.2, 0.55, 0.75), gate=0.2))
    p.append(program("24 Wild Orchard - Hayfever", 5, 5, (0.55, 0.5, 0.5, 0.55, 0.5, 0.5),
                     od=(0.5, 0.45, 0.55)))
    p.append(program("25 Ninth Lantern - Afterglow", 4, 4, (0.2, 0.5, 0.5, 0.6, 0.5, 0.5),
                     delay=(0.5, 0.5, 0.25, 0.6), reverb=(0.4, 0.8, "post"), routing="stereo"))
    return p


def quarvel_programs():
    styles = [
        ("High Gain 1", 1, (0.85, 0.6, 0.35, 0.6, 0.6, 0.5), dict(gate=0.4)),
        ("High Gain 2", 1, (0.9, 0.65, 0.3, 0.55, 0.6, 0.45), dict(gate=0.45, od=(0.05, 0.6, 0.8))),
        ("High Gain 3", 2, (0.8, 0.55, 0.4, 0.6, 0.55, 0.5), dict(gate=0.35)),
        ("High Gain 4", 1, (0.95, 0.7, 0.25, 0.6, 0.65, 0.45), dict(gate=0.5, amp_model=AMP1_ALT)),
        ("High Gain 5", 2, (0.85, 0.6, 0.35, 0.55, 0.6, 0.5), dict(gate=0.4, od=(0.1, 0.55, 0.75))),
        ("High Gain 6", 1, (0.8, 0.55, 0.45, 0.55, 0.5, 0.5), dict(gate=0.3, delay=(0.35, 0.25, 0.12))),
        ("Rock 1", 2, (0.6, 0.55, 0.55, 0.55, 0.5, 0.5), dict()),
        ("Rock 2", 3, (0.65, 0.5, 0.6, 0.55, 0.55, 0.5), dict(od=(0.3, 0.5, 0.65))),
        ("Rock 3", 2, (0.7, 0.5, 0.5, 0.6, 0.55, 0.5), dict(reverb=(0.15, 0.35, "post"))),
        ("Rock 4", 5, (0.6, 0.55, 0.5, 0.5, 0.5, 0.5), dict(od=(0.45, 0.5, 0.6))),
        ("Clean 1", 4, (0.2, 0.5, 0.5, 0.6, 0.5, 0.5), dict(reverb=(0.25, 0.5, "post"))),
        ("Clean 2", 5, (0.25, 0.55, 0.45, 0.55, 0.45, 0.5), dict(delay=(0.4, 0.3, 0.2), routing="mono/stereo")),
        ("Amber Lead", 3, (0.75, 0.5, 0.6, 0.55, 0.5, 0.5), dict(delay=(0.42, 0.35, 0.22), reverb=(0.2, 0.45, "post"))),
    ]
    programs = []
    for k, (style, amp, tone, extra) in enumerate(styles, start=1):
        file_number = k if k <= 11 else (11 if k == 12 else 12)
        prog = program(f"{k} Quarvel - {style}", amp, 6, tone, **extra)
        prog["ir"] = f"{IR_FOLDER}QRV Cab IR {file_number:02d}.wav"
        programs.append(prog)
    return programs


def brannock_programs():
    return [
        program("01 Brass Crunch", 2, 2, (0.55, 0.5, 0.6, 0.55, 0.5, 0.5)),
        program("02 Bright Chime", 4, 4, (0.2, 0.45, 0.5, 0.7, 0.6, 0.5), reverb=(0.2, 0.4, "post")),
        program("03 Midnight Blues", 5, 5, (0.45, 0.55, 0.55, 0.5, 0.45, 0.5), od=(0.4, 0.45, 0.6)),
        program("04 Tight Chug", 1, 1, (0.85, 0.55, 0.35, 0.6, 0.6, 0.5), gate=0.45),
        program("05 Open Road", 3, 3, (0.5, 0.5, 0.5, 0.55, 0.5, 0.5), delay=(0.36, 0.3, 0.2)),
        program("06 Soft Glow", 4, 5, (0.15, 0.55, 0.5, 0.5, 0.45, 0.5),
                delay=(0.5, 0.4, 0.2), reverb=(0.35, 0.7, "post"), routing="stereo"),
        program("07 Heavy Sky", 1, 2, (0.9, 0.65, 0.3, 0.55, 0.6, 0.45), od=(0.05, 0.6, 0.8), gate=0.5),
    ]


def bank_text(name, version, programs, attributes_reversed=False):
    out = []
    for prog in programs:
        attributes = [("Bank", string_text(name)), ("Read Only", "true")]
        if attributes_reversed:
            attributes.reverse()
        attributes_text = "{ " + ", ".join(f'"{k}" : {v}' for k, v in attributes) + " }"
        parameters = "[ " + ", ".join(
            "{ " + f"{string_text(n)} : {value_text(prog['values'][n])}" + " }" for n in PARAMETER_ORDER) + " ]"
        metadata = ('{ "AmpCabinetLocked" : false, "IRPath" : ' + string_text(prog.get("ir", ""))
                    + ', "Routing" : ' + string_text(prog["routing"]) + " }")
        out.append('{ "Model" : null, "Name" : ' + string_text(prog["name"]) + ', "Attributes" : ' + attributes_text
                   + ', "Parameters" : ' + parameters + ', "Metadata" : ' + metadata + " }")
    application = ('{ "Name" : ' + string_text(APPLICATION) + ', "Vendor" : ' + string_text(VENDOR)
                   + ', "Version" : ' + string_text(version) + " }")
    return ('{ "Name" : ' + string_text(name) + ', "Application" : ' + application
            + ', "Attributes" : { "Read Only" : true }, "Programs" : [ ' + ", ".join(out)
            + ' ], "Default Program" : 0 }')


def check(programs, count):
    assert len(programs) == count
    for prog in programs:
        v = prog["values"]
        assert all(0.0 <= v[n] <= 1.0 for n in PARAMETER_ORDER), prog["name"]
        assert v["Tuner Status"] == v["Amp Status"] == v["Cab Status"] == 1.0
        assert v["Noise Gate Status"] == v["OD Model"] == v["Reverb Pre Delay"] == 0.0
        assert v["Delay Position"] == 1.0
        assert v["Amp Model"] in (0.0, 0.1, 0.3, 0.5, 0.7, 0.9)
        assert v["Cab Model"] in CAB_MODEL.values()
        assert v["Routing"] in ROUTING.values()
        assert ROUTING[{t: k for k, t in ROUTING_METADATA.items()}[prog["routing"]]] == v["Routing"]


def cpp_literal(text):
    # Split into short pieces so no line of the generated source is huge.
    pieces = [text[i:i + 200] for i in range(0, len(text), 200)]
    return "\n".join('    "' + p.replace("\\", "\\\\").replace('"', '\\"') + '"' for p in pieces)


def main():
    out_dir = Path(sys.argv[1])
    out_dir.mkdir(parents=True, exist_ok=True)
    ardmoor, quarvel, brannock = ardmoor_programs(), quarvel_programs(), brannock_programs()
    check(ardmoor, 25)
    check(quarvel, 13)
    check(brannock, 7)
    assert [p["values"]["Amp Model"] for p in ardmoor[:5]] == [0.0, 0.3, 0.5, 0.7, 0.9]
    assert [p["values"]["Cab Model"] for p in ardmoor[:5]] == [CAB_MODEL[k] for k in range(1, 6)]
    assert all(p["values"]["Cab Model"] == CAB_MODEL[6] for p in quarvel)

    banks = [
        ("ardmoor_bank", bank_text("Ardmoor", "0.8.3", ardmoor)),
        ("quarvel_bank", bank_text("Quarvel", "0.8.3", quarvel)),
        ("brannock_bank", bank_text("Brannock", "0.9.4", brannock, attributes_reversed=True)),
    ]
    header = ["// Generated by make_factory_banks.py: the factory bank texts (one line of JSON each).",
              "#pragma once", "", "namespace FactoryBanks", "{"]
    source = ["// Generated by make_factory_banks.py.", '#include "FactoryBanks.h"', "", "namespace FactoryBanks", "{"]
    for symbol, text in banks:
        assert "\n" not in text
        header.append(f"extern const char* const {symbol};")
        source.append(f"const char* const {symbol} =\n{cpp_literal(text)};")
    header.append("}")
    source.append("}")
    (out_dir / "FactoryBanks.h").write_text("\n".join(header) + "\n")
    (out_dir / "FactoryBanks.cpp").write_text("\n".join(source) + "\n")


if __name__ == "__main__":
    main()
