"""korvan.labgrid under Debian's labgrid: local lines through an Environment
and labgrid's pytest plugin, served lines through korvan-serve with a token
and a lease, and the settings a resource refuses."""

import os
import re
import time

import pytest
from labgrid import Target
from labgrid.protocol import DigitalOutputProtocol

from korvan.labgrid import BenchLeased, KorvanLine, NetworkKorvanLine

pytest_plugins = ["pytester"]


def test_two_targets_switch_their_own_lines_of_one_adapter(environment, sim, adapter):
    env = environment(
        f"""
targets:
  ecu:
    resources:
      KorvanLine: {{port: {sim}, line: pin9}}
    drivers:
      KorvanLineDriver: {{}}
  kline:
    resources:
      KorvanLine: {{port: {sim}, line: K-LINE}}
    drivers:
      KorvanLineDriver: {{invert: true}}
imports:
  - korvan.labgrid
"""
    )
    ecu = env.get_target("ecu").get_driver(DigitalOutputProtocol)
    kline = env.get_target("kline").get_driver(DigitalOutputProtocol)
    assert (ecu.get(), kline.get()) == (False, True)

    ecu.set(True)
    kline.set(False)  # inverted: connected
    assert adapter.read() == 0x06
    assert (ecu.get(), kline.get()) == (True, False)

    ecu.set(False)
    assert adapter.read() == 0x02


def test_the_readme_environment_runs_under_labgrids_pytest_plugin(pytester, sim, adapter):
    readme = open(os.environ["KORVAN_README"]).read()
    blocks = re.findall(r"```yaml\n(.*?)```", readme, re.S)
    example = next(block for block in blocks if "KorvanLine" in block and "imports:" in block)
    pytester.makefile(".yaml", env=example.replace("/tmp/korvan", sim))
    pytester.makepyfile(
        """
        def test_pin9(target):
            output = target.get_driver("DigitalOutputProtocol")
            output.set(True)
            assert output.get()
        """
    )
    pytester.runpytest_subprocess("--lg-env", "env.yaml", "-p", "no:cacheprovider").assert_outcomes(passed=1)
    assert adapter.read() == 0x04


# The service comes before the environment in each test's fixtures, so that
# the environment's clean-up still finds it to give a lease back to.
def served_environment(environment, service, **driver):
    settings = ", ".join(f"{key}: {value}" for key, value in driver.items())
    return environment(
        f"""
targets:
  main:
    resources:
      NetworkKorvanLine:
        url: {service.url}
        adapter: {service.adapter}
        line: pin9
        token_file: {service.token_file}
    drivers:
      KorvanLineDriver: {{{settings}}}
imports:
  - korvan.labgrid
"""
    )


def test_a_served_line_switches_under_a_lease_renewed_while_active_then_given_back(
    service, environment, adapter, monkeypatch
):
    monkeypatch.setenv("LG_PLACE", "bench-7")
    target = served_environment(environment, service, lease_seconds=4).get_target("main")
    output = target.get_driver(DigitalOutputProtocol)
    assert service.state()["lease"]["holder"] == "bench-7"

    time.sleep(5)  # longer than one lease: only its renewals keep it
    output.set(True)
    assert output.get() and adapter.read() == 0x04
    status, refused = service.request("POST", f"/api/v1/adapters/{service.adapter}/lines", {"on": ["kline"]})
    assert (status, refused["error"]["holder"]) == (423, "bench-7")

    target.deactivate(output)
    assert service.state()["lease"] is None
    assert adapter.read() == 0x04


def test_while_another_holds_the_bench_activation_and_switches_are_refused_naming_the_holder(
    service, environment, adapter
):
    lease_path = f"/api/v1/adapters/{service.adapter}/lease"
    status, taken = service.request("POST", lease_path, {"holder": "nightly", "seconds": 600})
    assert status == 200
    target = served_environment(environment, service).get_target("main")

    with pytest.raises(BenchLeased, match="nightly") as refused:
        target.get_driver(DigitalOutputProtocol)
    assert refused.value.holder == "nightly"
    assert adapter.read() == 0x00

    service.request("DELETE", lease_path, lease=taken["lease"])
    output = target.get_driver(DigitalOutputProtocol)
    output.set(True)
    assert adapter.read() == 0x04

    # The driver's lease is lost with the service, and another run takes the bench.
    service.restart()
    assert service.request("POST", lease_path, {"holder": "weekly", "seconds": 600})[0] == 200
    with pytest.raises(BenchLeased, match="weekly"):
        output.set(False)
    assert adapter.read() == 0x04


@pytest.mark.parametrize(
    "resource, settings, words",
    [
        (KorvanLine, {"line": "pin16"}, "unknown line 'pin16'"),
        (KorvanLine, {"line": "pin9", "adapter": "serial:A6", "port": "/dev/ttyUSB0"}, "not both"),
        (NetworkKorvanLine, {"url": "file:///etc/passwd", "adapter": "a", "line": "pin9"}, "must be http"),
        (
            NetworkKorvanLine,
            {"url": "http://bench-7:7361", "adapter": "a", "line": "pin9", "token_file": "/etc/korvan/token"},
            "a token goes over https only",
        ),
    ],
)
def test_a_resource_refuses_settings_that_name_nothing_or_would_show_the_token(resource, settings, words):
    with pytest.raises(ValueError, match=re.escape(words)):
        resource(Target("refusals"), None, **settings)
