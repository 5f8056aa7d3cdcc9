"""The korvan package against simulated adapters (see run_pytest.sh)."""

import errno
import gc
import math
import os
import subprocess
import sys
from pathlib import Path

import pytest

import korvan

PORT = os.environ["KORVAN_SIM_PORT"]  # firmware 0x2000
OLD_PORT = os.environ["KORVAN_OLD_SIM_PORT"]  # firmware 0x0105


@pytest.fixture
def adapter():
    with korvan.open(port=PORT) as opened:
        opened.set(0x00)
        yield opened


def test_identifies_and_reports_the_lines(adapter):
    status = adapter.status()
    assert (status.port, status.firmware, status.mask) == (PORT, 0x2000, 0x00)
    assert (status.generation, status.offered) == (2, 0x3F)
    assert status.lines == {name: False for name in korvan.LINES}
    assert list(korvan.LINES.items()) == [
        ("pin15", 0x01), ("kline", 0x02), ("pin1", 0x08), ("pin9", 0x04), ("ddl-tx", 0x10), ("ddl-clk", 0x20)
    ]
    assert repr(adapter) == f"<korvan.Adapter port={PORT!r} firmware=0x2000>"
    assert repr(status) == f"Status(port={PORT!r}, firmware=0x2000, generation=2, mask=0x00, offered=0x3F)"
    with korvan.open(port=OLD_PORT) as old:
        assert (old.status().generation, old.status().offered) == (0, 0x01)


@pytest.mark.parametrize(
    "calls, mask",
    [
        ([("on", ["pin9", "kline"])], 0x06),
        ([("on", ["PIN1", "K-LINE-TX"]), ("off", ["k-line"])], 0x08),
        ([("on", ["0", "5"])], 0x21),
        ([("set", 0x3F), ("off", ["ddl-tx", "DDL-CLK"])], 0x0F),
    ],
)
def test_each_call_returns_what_the_adapter_reports(adapter, calls, mask):
    for verb, argument in calls:
        reported = adapter.set(argument) if verb == "set" else getattr(adapter, verb)(*argument)
    assert reported == mask
    assert adapter.read() == mask


def test_switching_builds_on_what_another_program_left(adapter):
    with korvan.open(port=PORT) as other:
        other.on("pin15")
    assert adapter.on("pin9") == 0x05


@pytest.mark.parametrize(
    "call",
    [
        lambda a: a.on("pin16"),
        lambda a: a.on("6"),
        lambda a: a.on(None),
        lambda a: a.on(True),
        lambda a: a.set(0x100),
        lambda a: a.set(-1),
        lambda a: a.set(1.0),
        # Bits 6 and 7 carry no line: they go back as the adapter reported them.
        lambda a: a.set(0xC1),
        lambda a: a.switch(0x04, 0x04),
        lambda a: a.switch(0x104),  # the library takes a byte: 0x104 would be pin9 alone
        lambda a: a.switch(clear_bits=0x40),
        lambda a: a.set_patience(5e6),  # more milliseconds than the library's unsigned holds
        lambda a: a.set_patience(-1),
        lambda a: a.set_patience(math.nan),
        lambda a: a.set_patience("1"),
        lambda a: korvan.open(port=3),
        lambda a: korvan.open(b"serial:A1"),
    ],
)
def test_refusals_send_nothing(adapter, call):
    adapter.set(0x00)
    with pytest.raises(korvan.InvalidArgument) as refused:
        call(adapter)
    assert refused.value.kind == "invalid-argument"
    assert isinstance(refused.value, ValueError) and isinstance(refused.value, korvan.Error)
    assert adapter.read() == 0x00


def test_a_string_is_one_line_and_any_path_is_a_port(adapter):
    assert korvan.line_bits("pin9") == 0x04
    assert korvan.line_bits(["pin9", "K-LINE"]) == 0x06
    with korvan.open(port=Path(PORT)) as by_path:
        assert by_path.on("ddl-clk") == 0x20


def test_old_firmware_switches_pin15_only():
    with korvan.open(port=OLD_PORT) as old:
        old.set(0x00)
        with pytest.raises(korvan.NotSwitchable) as refused:
            old.on("pin9")
        assert refused.value.kind == "not-switchable"
        assert old.read() == 0x00
        assert old.on("pin15") == 0x01
        old.off("pin15")


def test_failures_carry_their_kind_and_the_systems_words(tmp_path):
    missing = str(tmp_path / "no-such-port")
    with pytest.raises(OSError) as failed:
        korvan.open(port=missing)
    assert isinstance(failed.value, korvan.PortError) and failed.value.errno == errno.ENOENT
    assert failed.value.kind == "port"
    assert missing in failed.value.text and "No such file or directory" in failed.value.text
    assert issubclass(korvan.NoAnswer, TimeoutError) and issubclass(korvan.NoAnswer, korvan.Error)

    with pytest.raises(korvan.NotFound):
        korvan.open("serial:NO-SUCH-ADAPTER")
    with pytest.raises(korvan.InvalidArgument):
        korvan.open("usb:")
    with pytest.raises(korvan.InvalidArgument):
        korvan.open("serial:A1", port=PORT)


def test_a_closed_adapter_refuses_calls(adapter):
    adapter.close()
    with pytest.raises(ValueError):
        adapter.read()
    adapter.close()
    assert repr(adapter) == "<korvan.Adapter closed>"


def test_an_adapter_dropped_unclosed_frees_its_handle():
    dropped = korvan.open(port=PORT)
    finalizer = dropped._finalizer
    del dropped
    gc.collect()
    assert not finalizer.alive


def run_python(code, **environment):
    return subprocess.run(
        [sys.executable, "-c", code], env={**os.environ, **environment}, capture_output=True, text=True, timeout=60
    )


def test_a_missing_library_is_explained_on_first_use_not_at_import(tmp_path):
    result = run_python(
        "import korvan\n"
        "try:\n    korvan.version()\n"
        "except korvan.LibraryNotFound as error:\n    print(type(error).__mro__[1].__name__, error)\n",
        KORVAN_LIBRARY=str(tmp_path / "libkorvan.so.1"),
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith("Error cannot load libkorvan") and "To fix: KORVAN_LIBRARY names" in result.stdout


def test_lists_adapters_and_the_library_version():
    for found in korvan.adapters():
        assert found.variant in ("bridge", "hub")
    assert korvan.version() == korvan.__version__
    assert "OutOfMemory" in korvan.__all__ and "Error" in korvan.__all__
