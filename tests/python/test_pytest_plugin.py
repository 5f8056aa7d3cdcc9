"""The pytest plugin, run by pytest itself on small bench test files."""

import os

import pytest

import korvan

pytest_plugins = ["pytester"]

PORT = os.environ["KORVAN_SIM_PORT"]


@pytest.fixture
def adapter():
    with korvan.open(port=PORT) as opened:
        yield opened


def run(pytester, *arguments):
    return pytester.runpytest_subprocess("-p", "korvan.pytest_plugin", "-p", "no:cacheprovider", *arguments)


def test_fixture_takes_the_port_from_the_option_or_the_environment(pytester, monkeypatch):
    pytester.makepyfile(
        f"""
        def test_port(korvan):
            assert korvan.port == {PORT!r}
            assert korvan.firmware == 0x2000
        """
    )
    run(pytester, "--korvan-port", PORT).assert_outcomes(passed=1)
    monkeypatch.setenv("KORVAN_PORT", PORT)
    run(pytester).assert_outcomes(passed=1)


def test_marker_puts_back_exactly_what_the_test_changed_pass_or_fail(pytester, adapter):
    adapter.set(0x01)  # pin15 connected before the session
    pytester.makepyfile(
        """
        import pytest

        @pytest.mark.korvan_lines(on=["pin9"], off=["pin15"])
        def test_passes(korvan):
            assert korvan.read() == 0x04
            korvan.on("ddl-tx")

        @pytest.mark.korvan_lines(on=["kline"])
        def test_fails(korvan):
            korvan.on("pin1")
            assert False, "the bench's check failed"
        """
    )
    result = run(pytester, "--korvan-port", PORT)
    result.assert_outcomes(passed=1, failed=1)
    assert adapter.read() == 0x01


def test_a_wrong_marker_is_an_error_not_a_pass(pytester):
    pytester.makepyfile(
        """
        import pytest

        @pytest.mark.korvan_lines(on=["pin16"])
        def test_wrong(korvan):
            pass
        """
    )
    run(pytester, "--korvan-port", PORT).assert_outcomes(errors=1)
