# The korvan-serve unit is shipped disabled, so nothing here enables or starts
# it. Where systemd runs, it is told of the unit as installed (a new or
# changed file, or one removed); an upgrade restarts the service if it was
# running, so that it runs the new program; removal stops it first. The
# symlinks an administrator's "systemctl enable" makes are recorded with
# deb-systemd-helper, so that purging the package removes them. Nothing here
# fails the package operation.
refresh_service() {
    if [ -d /run/systemd/system ]; then
        systemctl --system daemon-reload >/dev/null || true
    fi
}
