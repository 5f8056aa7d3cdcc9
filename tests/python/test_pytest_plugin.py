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
        import korvan

        def test_port(korvan_adapter):
            assert korvan_adapter.port == {PORT!r}
            assert korvan_adapter.firmware == 0x2000
            assert korvan.ALL_LINES == 0x3F  # the fixture leaves the module its name

        def test_first_name(korvan):
            assert korvan.firmware == 0x2000
        """
    )
    run(pytester, "--korvan-port", PORT).assert_outcomes(passed=2)
    monkeypatch.setenv("KORVAN_PORT", PORT)
    run(pytester).assert_outcomes(passed=2)


def test_marker_puts_back_exactly_what_the_test_changed_whatever_it_did(pytester, adapter):
    adapter.set(0x01)  # pin15 connected before the session
    pytester.makepyfile(
        f"""
        import korvan as api
        import pytest

        @pytest.mark.korvan_lines(on=["pin9"], off="pin15")
        def test_passes(korvan_adapter):
            assert korvan_adapter.read() == 0x04
            korvan_adapter.on("ddl-tx")

        @pytest.mark.korvan_lines(on="kline")
        def test_fails(korvan_adapter):
            korvan_adapter.on("pin1")
            assert False, "the bench's check failed"

        @pytest.mark.korvan_lines(on="pin1")
        def test_closes_the_handle_it_was_given(korvan):
            with korvan as given:
                given.on("ddl-clk")
            with api.open(port={PORT!r}) as own:
                own.on("kline")

        @pytest.mark.korvan_lines(off="pin15")
        def test_marker_alone_takes_the_fixture():
            pass

        def test_a_later_test_gets_an_open_handle(korvan_adapter):
            assert korvan_adapter.read() == 0x01
        """
    )
    result = run(pytester, "--korvan-port", PORT)
    result.assert_outcomes(passed=4, failed=1)
    assert adapter.read() == 0x01


def test_parallel_workers_take_turns_and_the_lines_end_as_they_began(pytester, adapter):
    pytest.importorskip("xdist", reason="python3-pytest-xdist is not installed")
    adapter.set(0x01)
    pytester.makepyfile(
        """
        import time
        import pytest

        LINES = [("kline", 0x02), ("pin1", 0x08), ("ddl-tx", 0x10), ("ddl-clk", 0x20)]

        @pytest.mark.parametrize("n", range(32))
        @pytest.mark.korvan_lines(on="pin9", off="pin15")
        def test_holds_the_adapter(korvan_adapter, n):
            assert korvan_adapter.read() == 0x04
            line, bit = LINES[n % 4]
            assert korvan_adapter.on(line) == 0x04 | bit
            time.sleep(0.01)  # another worker's turn would show here
            assert korvan_adapter.read() == 0x04 | bit
        """
    )
    result = run(pytester, "-n", "4", "--korvan-port", PORT)
    result.assert_outcomes(passed=32)
    assert adapter.read() == 0x01


def test_session_restore_puts_back_what_unmarked_tests_left(pytester, adapter):
    adapter.set(0x08)
    pytester.makepyfile(
        """
        def test_switches_without_a_marker(korvan_adapter):
            korvan_adapter.set(0x35)
        """
    )
    run(pytester, "--korvan-port", PORT, "--korvan-restore").assert_outcomes(passed=1)
    assert adapter.read() == 0x08


def test_inert_until_a_test_uses_it(pytester, tmp_path, monkeypatch):
    pytester.makepyfile("def test_unrelated():\n    pass\n")
    monkeypatch.setenv("KORVAN_LIBRARY", str(tmp_path / "missing.so"))
    run(pytester).assert_outcomes(passed=1)


@pytest.mark.parametrize(
    "arguments, outcome, words",
    [
        (["--korvan-port", PORT, "--korvan-adapter", "serial:A1"], "usage", "not both"),
        (["--korvan-patience", "-1"], "usage", "--korvan-patience"),
        (["--korvan-port", "/nonexistent/port", "--korvan-skip-missing"], "skipped", "no KORVAN adapter"),
        (["--korvan-adapter", "serial:NO-SUCH-ADAPTER", "--korvan-skip-missing"], "skipped", "no KORVAN adapter"),
        (["--korvan-port", "/nonexistent/port"], "errors", "PortError"),
    ],
)
def test_options(pytester, arguments, outcome, words):
    pytester.makepyfile("def test_a(korvan_adapter):\n    pass\n\ndef test_b(korvan_adapter):\n    pass\n")
    result = run(pytester, "-rs", *arguments)
    output = result.stdout.str() + result.stderr.str()
    if outcome == "usage":
        assert result.ret == pytest.ExitCode.USAGE_ERROR
        assert output.count(words) == 1, output
    else:
        result.assert_outcomes(**{outcome: 2})
        assert words in output


def test_a_wrong_marker_is_an_error_not_a_pass(pytester):
    pytester.makepyfile(
        """
        import pytest

        @pytest.mark.korvan_lines(on=["pin16"])
        def test_wrong(korvan_adapter):
            pass
        """
    )
    run(pytester, "--korvan-port", PORT).assert_outcomes(errors=1)
