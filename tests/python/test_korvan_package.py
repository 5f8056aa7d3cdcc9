"""The korvan package against simulated adapters (see run_pytest.sh)."""

import os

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
    assert status.lines == {name: False for name in korvan.LINES}
    assert repr(adapter) == f"<korvan.Adapter port={PORT!r} firmware=0x2000>"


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
    "call, kind",
    [
        (lambda a: a.on("pin16"), "invalid-argument"),
        (lambda a: a.on("6"), "invalid-argument"),
        (lambda a: a.set(0x100), "invalid-argument"),
        # Bits 6 and 7 carry no line: they go back as the adapter reported them.
        (lambda a: a.set(0xC1), "invalid-argument"),
        (lambda a: a.switch(0x04, 0x04), "invalid-argument"),
    ],
)
def test_refusals_send_nothing(adapter, call, kind):
    with pytest.raises(korvan.InvalidArgument) as refused:
        call(adapter)
    assert refused.value.kind == kind
    assert isinstance(refused.value, ValueError)
    assert adapter.read() == 0x00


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
    with pytest.raises(korvan.PortError) as failed:
        korvan.open(port=missing)
    assert failed.value.kind == "port"
    assert missing in failed.value.text and "No such file or directory" in failed.value.text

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


def test_lists_adapters_and_the_library_version():
    for found in korvan.adapters():
        assert found.variant in ("bridge", "hub")
    assert korvan.version()
