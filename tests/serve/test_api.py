"""The JSON API against simulated adapters: reading, switching, errors, leases."""

import pytest

FULL = "/api/v1/adapters/port-full"
OLD = "/api/v1/adapters/port-old"


def test_lists_the_adapters_served(service, adapters):
    status, _, body = service.request("GET", "/api/v1/adapters")
    assert status == 200
    assert [(a["id"], a["port"]) for a in body] == [
        ("port-full", adapters["full"].port),
        ("port-old", adapters["old"].port),
    ]


def test_reads_firmware_lines_offered_and_state(service):
    status, _, body = service.request("GET", OLD)
    assert status == 200
    assert (body["firmware"], body["mask"], body["offered"]) == ("0x0105", "0x00", ["pin15"])
    assert body["lines"] == dict.fromkeys(["pin15", "kline", "pin1", "pin9", "ddl-tx", "ddl-clk"], False)
    assert body["lease"] is None


def test_a_switch_is_one_write_built_on_the_state_read(service, adapters):
    service.request("POST", f"{FULL}/lines", {"on": ["pin9"]})
    status, _, body = service.request("POST", f"{FULL}/lines", {"on": ["K-LINE", "0"], "off": ["pin9"]})
    assert status == 200
    assert (body["before"], body["mask"]) == ("0x04", "0x03")
    assert body["lines"]["kline"] and body["lines"]["pin15"] and not body["lines"]["pin9"]
    # identify, read, write, read back: one write per request
    assert adapters["full"].frames()[-4:] == ["59 20" + " 00" * 32, "5d 00", "5e 01 03", "5d 00"]


@pytest.mark.parametrize(
    "path, body, status, kind",
    [
        (f"{FULL}/lines", {"on": ["pin16"]}, 400, "usage"),
        (f"{FULL}/lines", {"on": ["pin9"], "off": ["pin9"]}, 400, "usage"),
        (f"{FULL}/lines", {"of": ["pin9"]}, 400, "usage"),
        (f"{FULL}/lines", {}, 400, "usage"),
        (f"{FULL}/lines", "{not json", 400, "usage"),
        (f"{FULL}/lines", {"on": "pin9"}, 400, "usage"),
        (f"{OLD}/lines", {"on": ["kline"]}, 409, "not-offered"),
        ("/api/v1/adapters/port-nowhere/lines", {"on": ["pin9"]}, 404, "not-found"),
        ("/api/v1/nothing", None, 404, "not-found"),
    ],
)
def test_refusals_write_nothing(service, adapters, path, body, status, kind):
    written_before = [f for f in adapters["full"].frames() + adapters["old"].frames() if f.startswith("5e")]
    answer_status, _, answer = service.request("POST" if body is not None else "GET", path, body)
    assert (answer_status, answer["error"]["kind"]) == (status, kind)
    assert answer["error"]["message"]
    written_after = [f for f in adapters["full"].frames() + adapters["old"].frames() if f.startswith("5e")]
    assert written_after == written_before


def test_an_adapter_that_does_not_answer_is_503_with_the_reason(tmp_path):
    from conftest import Service, SimulatedAdapter

    silent = SimulatedAdapter(tmp_path, "silent", "--speeds", "none")
    service = Service("--adapter", silent.port)
    try:
        status, headers, body = service.request("GET", "/api/v1/adapters/port-silent")
        assert (status, body["error"]["kind"]) == (503, "silent")
    finally:
        service.stop()
        silent.stop()
