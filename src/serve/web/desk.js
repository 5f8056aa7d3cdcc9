// The desk in a browser: one panel per adapter the service serves, laid out
// as the window lays out its controls, showing only what the service
// answered or published.
//
// The token travels only in the Authorization header and stays in
// sessionStorage, so it never lands in a URL, a log of URLs or a file that
// outlives the tab. EventSource cannot send a header, so the event stream is
// read with fetch() and parsed here.
"use strict";

(() => {
    const TokenKey = "korvan-token";
    const ApiRoot = "/api/v1";
    const EventRetryMs = 2000;
    const LongestEventRetryMs = 30000;

    let layout = null;
    let panels = new Map();
    // Each start from the adapter list on is one listing; a stream or answer
    // of an older one is dropped. (An adapter's "generation" is its model, as
    // the service names it.)
    let listing = 0;
    // Ends the event stream of the current listing at once, rather than
    // when its next event or heartbeat comes.
    let stream = new AbortController();

    class Unauthorized extends Error {}

    class ServiceError extends Error {
        constructor(status, body) {
            const error = body && body.error ? body.error : {};
            super(error.message || `the service answered ${status}`);
            this.status = status;
            this.kind = error.kind || "";
            this.advice = typeof error.advice === "string" ? error.advice : "";
        }
    }

    function storedToken() {
        try {
            return sessionStorage.getItem(TokenKey) || "";
        } catch {
            return "";
        }
    }

    function authHeaders() {
        const token = storedToken();
        return token ? { Authorization: `Bearer ${token}` } : {};
    }

    async function api(method, path, body) {
        const headers = { Accept: "application/json", ...authHeaders() };
        const options = { method, headers, cache: "no-store", credentials: "omit" };
        if (body !== undefined) {
            headers["Content-Type"] = "application/json";
            options.body = JSON.stringify(body);
        }
        const response = await fetch(ApiRoot + path, options);
        let answer = null;
        if ((response.headers.get("Content-Type") || "").startsWith("application/json")) {
            answer = await response.json();
        }
        if (response.status === 401) {
            throw new Unauthorized();
        }
        if (!response.ok) {
            throw new ServiceError(response.status, answer);
        }
        return answer;
    }

    function element(tag, className, text) {
        const made = document.createElement(tag);
        if (className) {
            made.className = className;
        }
        if (text !== undefined) {
            made.textContent = text;
        }
        return made;
    }

    function percent(part, whole) {
        return `${(part / whole) * 100}%`;
    }

    function place(target, rect) {
        target.style.left = percent(rect.left, layout.width);
        target.style.top = percent(rect.top, layout.height);
        target.style.width = percent(rect.width, layout.width);
        target.style.height = percent(rect.height, layout.height);
    }

    function pictureSet(line, position) {
        return layout.dpis.map((dpi) => `/pictures/${line}-${position}@${dpi}.png ${dpi / 96}x`).join(", ");
    }

    // Both pictures of every line, fetched once, so a switch shows its
    // picture at once instead of after a download.
    function preloadPictures() {
        for (const cell of layout.cells) {
            for (const position of ["closed", "open"]) {
                const image = new Image();
                image.srcset = pictureSet(cell.line, position);
            }
        }
    }

    function showPageNotice(text) {
        const notice = document.getElementById("page-notice");
        notice.textContent = text;
        notice.hidden = !text;
    }

    function showLive(text) {
        document.getElementById("live").textContent = text;
    }

    function clockTime(date) {
        const two = (n) => String(n).padStart(2, "0");
        return `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
    }

    function adapterWords(summary) {
        const words = [summary.id];
        if (summary.port) {
            words.push(`on ${summary.port}`);
        }
        if (summary.variant) {
            words.push(`· ${summary.variant === "bridge" ? "bridge adapter" : "hub adapter"}`);
        }
        if (summary.serial) {
            words.push(`· serial ${summary.serial}`);
        }
        return words.join(" ");
    }

    // One adapter's panel. Its buttons are enabled only while its state is
    // known and no exchange of this page with it runs.
    class Panel {
        constructor(summary) {
            this.id = summary.id;
            this.summary = summary;
            this.state = null;
            this.lease = null;
            this.busy = false;
            this.leaseTimer = 0;
            // When the state shown was read: between reads the port belongs
            // to the diagnostic software, and the lines may change unseen.
            this.readAt = null;
            // What the notice is about: "lease" goes when the lease ends.
            this.noticeAbout = "";
            // The state events that came in while an exchange ran.
            this.eventsDuring = null;
            this.pressed = null;
            this.build();
            this.render();
        }

        build() {
            this.root = element("section", "panel");
            this.heading = element("h2", "caption", "KORVAN SWITCHDESK");
            this.heading.id = `caption-${this.id}`;
            this.root.setAttribute("aria-labelledby", this.heading.id);
            this.root.dataset.adapter = this.id;
            const where = element("p", "where", adapterWords(this.summary));
            this.desk = element("div", "desk");
            this.desk.style.setProperty("--layout-width", layout.width);
            this.desk.style.setProperty("--layout-height", layout.height);
            this.desk.style.setProperty("--button-font", layout.buttonFontPixels);
            this.cells = new Map();
            // The left column top to bottom, then the right one: the order
            // the eye reads the panel in is the order Tab takes.
            const cells = [...layout.cells].sort((a, b) => a.on.left - b.on.left || a.on.top - b.on.top);
            for (const cell of cells) {
                const on = this.button(cell, true);
                const off = this.button(cell, false);
                const picture = element("img", "picture");
                picture.dataset.line = cell.line;
                picture.decoding = "sync";
                place(picture, cell.picture);
                picture.hidden = true;
                this.desk.append(on, off, picture);
                this.cells.set(cell.line, { cell, on, off, picture, shown: null });
            }
            this.leaseLine = element("p", "lease");
            this.leaseLine.hidden = true;
            this.notice = element("p", "notice");
            this.notice.setAttribute("role", "status");
            this.stamp = element("span", "stamp");
            this.retry = element("button", "retry", "Read again");
            this.retry.type = "button";
            this.retry.addEventListener("click", () => this.read());
            const noticeLine = element("div", "notice-line");
            noticeLine.append(this.notice, this.stamp, this.retry);
            this.root.append(this.heading, where, this.desk, this.leaseLine, noticeLine);
        }

        button(cell, on) {
            const made = element("button", on ? "switch on" : "switch off", on ? "ON" : "OFF");
            made.type = "button";
            made.dataset.line = cell.line;
            made.dataset.action = on ? "on" : "off";
            made.setAttribute("aria-label", `${cell.label}: ${on ? "ON" : "OFF"}`);
            made.disabled = true;
            place(made, on ? cell.on : cell.off);
            made.addEventListener("click", () => this.switchLine(cell.line, on, made));
            return made;
        }

        render() {
            const state = this.state;
            if (state && state.generation) {
                this.heading.textContent = state.generation;
            }
            const offered = new Set(state ? state.offered : []);
            for (const [line, parts] of this.cells) {
                const usable = state !== null && !this.busy && offered.has(line);
                parts.on.disabled = !usable;
                parts.off.disabled = !usable;
                if (!state) {
                    parts.picture.hidden = true;
                    parts.shown = null;
                    continue;
                }
                const closed = state.lines[line] === true;
                const position = closed ? "closed" : "open";
                if (parts.shown !== position) {
                    parts.picture.srcset = pictureSet(line, position);
                    parts.picture.src = `/pictures/${line}-${position}@96.png`;
                    parts.picture.alt = `${parts.cell.label}: ${closed ? "connected" : "open"}`;
                    parts.picture.dataset.position = position;
                    parts.shown = position;
                }
                parts.picture.hidden = false;
            }
            this.desk.setAttribute("aria-busy", this.busy ? "true" : "false");
            this.stamp.textContent = state !== null && this.readAt ? `read ${clockTime(this.readAt)}` : "";
            this.retry.hidden = this.summary.problem !== undefined;
            this.retry.disabled = this.busy;
        }

        renderLease() {
            clearTimeout(this.leaseTimer);
            if (!this.lease) {
                this.leaseLine.hidden = true;
                this.leaseLine.textContent = "";
                if (this.noticeAbout === "lease") {
                    this.showNotice("");
                }
                return;
            }
            this.leaseLine.hidden = false;
            this.leaseLine.textContent = `Leased to ${this.lease.holder}`;
            // A lease running out is not announced: the service is asked
            // again once it should have.
            const seconds = Number(this.lease.seconds_left);
            if (Number.isFinite(seconds) && seconds >= 0) {
                this.leaseTimer = setTimeout(() => {
                    if (!this.busy) {
                        this.read();
                    }
                }, Math.min(seconds * 1000 + 500, 2 ** 31 - 1));
            }
        }

        showNotice(text, about = "") {
            this.notice.textContent = text;
            this.noticeAbout = text ? about : "";
        }

        // A state the service read just now: whatever went wrong before is past.
        accept(state) {
            this.state = state;
            this.readAt = new Date();
            this.showNotice("");
            if ("lease" in state) {
                this.lease = state.lease;
                this.renderLease();
            }
        }

        // A state event: the service's word on the lines at the time it
        // was published.
        published(state) {
            if (this.eventsDuring) {
                this.eventsDuring.push(state);
            }
            if (!this.busy) {
                // The adapter answers again; why it did not is past.
                this.showNotice("");
            }
            this.state = { ...state };
            this.readAt = new Date();
            this.render();
        }

        leaseChanged(lease) {
            this.lease = lease;
            this.renderLease();
        }

        async exchange(work) {
            if (this.busy) {
                return;
            }
            this.busy = true;
            this.eventsDuring = [];
            this.render();
            const mine = listing;
            let settle = false;
            try {
                const answer = await work();
                if (mine !== listing) {
                    return;
                }
                // An event published after this answer may have overtaken
                // it; when one that came meanwhile disagrees, neither can
                // be trusted to be the latest, so the service is asked.
                const last = this.eventsDuring[this.eventsDuring.length - 1];
                settle = last !== undefined && last.mask !== answer.mask;
                this.accept(answer);
            } catch (error) {
                if (mine !== listing) {
                    return;
                }
                if (error instanceof Unauthorized) {
                    askForToken("The service asks for its token.");
                    return;
                }
                this.showNotice(error instanceof ServiceError
                    ? [error.message, error.advice].filter(Boolean).join("\n")
                    : `No answer from the service: ${error.message}`,
                error instanceof ServiceError && error.kind === "leased" ? "lease" : "");
                settle = true;
                if (!(error instanceof ServiceError) || error.kind === "port" || error.kind === "silent") {
                    this.state = null;
                }
            } finally {
                if (mine === listing) {
                    this.busy = false;
                    this.eventsDuring = null;
                    this.render();
                    this.refocus();
                }
            }
            return settle;
        }

        // Focus left with the disabled buttons; it goes back to the pressed
        // one, so a keyboard user stays where they were.
        refocus() {
            const pressed = this.pressed;
            this.pressed = null;
            const lost = document.activeElement === null || document.activeElement === document.body;
            if (pressed && !pressed.disabled && (lost || document.activeElement === pressed)) {
                pressed.focus();
            }
        }

        async read() {
            if (this.summary.problem !== undefined) {
                this.showNotice(this.summary.problem);
                return;
            }
            const settle = await this.exchange(() => api("GET", `/adapters/${encodeURIComponent(this.id)}`));
            if (settle && this.state !== null) {
                // Once is enough: a second answer is as good as any event.
                await this.exchange(() => api("GET", `/adapters/${encodeURIComponent(this.id)}`));
            }
        }

        async switchLine(line, on, button) {
            if (this.busy) {
                return;
            }
            this.pressed = button;
            this.showNotice("");
            const body = on ? { on: [line] } : { off: [line] };
            const settle = await this.exchange(() =>
                api("POST", `/adapters/${encodeURIComponent(this.id)}/lines`, body));
            if (settle) {
                const notice = this.notice.textContent;
                const about = this.noticeAbout;
                await this.read();
                // The read's own success says nothing about the switch that failed.
                if (notice && !this.notice.textContent) {
                    this.showNotice(notice, about);
                }
            }
        }
    }

    // Panels of an older listing must not wake up to ask the service.
    function forgetPanels() {
        stream.abort();
        for (const panel of panels.values()) {
            clearTimeout(panel.leaseTimer);
        }
        panels = new Map();
    }

    function askForToken(reason) {
        listing += 1;
        try {
            sessionStorage.removeItem(TokenKey);
        } catch {
            // Nothing kept, nothing to forget.
        }
        forgetPanels();
        document.getElementById("desk").replaceChildren();
        showLive("");
        showPageNotice("");
        document.getElementById("token-reason").textContent = reason;
        const form = document.getElementById("token-form");
        form.hidden = false;
        document.getElementById("token-input").focus();
    }

    function onTokenGiven(event) {
        event.preventDefault();
        const input = document.getElementById("token-input");
        const token = input.value.trim();
        if (!token) {
            return;
        }
        try {
            sessionStorage.setItem(TokenKey, token);
        } catch {
            showPageNotice("This browser keeps no session storage; the token cannot be kept.");
            return;
        }
        input.value = "";
        document.getElementById("token-form").hidden = true;
        loadAdapters();
    }

    // The text/event-stream format: events end at a blank line; "event:"
    // names one, "data:" lines carry it, lines starting with ":" are
    // comments.
    class EventParser {
        constructor(dispatch) {
            this.dispatch = dispatch;
            this.pending = "";
            this.name = "";
            this.data = [];
            this.retry = null;
        }

        feed(text) {
            this.pending += text;
            const lines = this.pending.split(/\r\n|\r|\n/);
            this.pending = lines.pop();
            for (const line of lines) {
                this.line(line);
            }
        }

        line(line) {
            if (line === "") {
                if (this.data.length > 0) {
                    this.dispatch(this.name || "message", this.data.join("\n"));
                }
                this.name = "";
                this.data = [];
                return;
            }
            if (line.startsWith(":")) {
                return;
            }
            const colon = line.indexOf(":");
            const field = colon < 0 ? line : line.slice(0, colon);
            let value = colon < 0 ? "" : line.slice(colon + 1);
            if (value.startsWith(" ")) {
                value = value.slice(1);
            }
            if (field === "event") {
                this.name = value;
            } else if (field === "data") {
                this.data.push(value);
            } else if (field === "retry" && /^\d+$/.test(value)) {
                this.retry = Number(value);
            }
        }
    }

    function onEvent(name, data) {
        let payload;
        try {
            payload = JSON.parse(data);
        } catch {
            return;
        }
        const panel = panels.get(payload.id);
        if (!panel) {
            return;
        }
        if (name === "state") {
            panel.published(payload);
        } else if (name === "lease") {
            panel.leaseChanged(payload.lease);
        }
    }

    async function followEvents(mine) {
        stream = new AbortController();
        const { signal } = stream;
        let delay = EventRetryMs;
        // The service's word on how long to wait holds until it says another.
        let serviceRetry = null;
        let first = true;
        while (mine === listing) {
            const parser = new EventParser(onEvent);
            try {
                showLive(first ? "Live updates: connecting…" : "Live updates: connecting again…");
                const response = await fetch(`${ApiRoot}/events`, {
                    headers: { Accept: "text/event-stream", ...authHeaders() },
                    cache: "no-store",
                    credentials: "omit",
                    signal,
                });
                if (mine !== listing) {
                    return;
                }
                if (response.status === 401) {
                    askForToken("The service asks for its token.");
                    return;
                }
                if (!response.ok || !response.body) {
                    throw new Error(`the service answered ${response.status}`);
                }
                showLive("Live updates: on");
                if (!first) {
                    // What was published while the stream was down is lost.
                    for (const panel of panels.values()) {
                        panel.read();
                    }
                }
                first = false;
                delay = EventRetryMs;
                const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
                for (;;) {
                    const { value, done } = await reader.read();
                    if (done || mine !== listing) {
                        reader.cancel().catch(() => {});
                        break;
                    }
                    parser.feed(value);
                }
            } catch {
                // Told below, and tried again.
            }
            if (mine !== listing) {
                return;
            }
            first = false;
            if (parser.retry !== null) {
                serviceRetry = parser.retry;
            }
            const wait = Math.max(serviceRetry ?? 0, delay);
            showLive(`Live updates: lost; trying again in ${Math.round(wait / 1000)} s`);
            await new Promise((resolve) => setTimeout(resolve, wait));
            delay = Math.min(delay * 2, LongestEventRetryMs);
        }
    }

    async function loadAdapters() {
        listing += 1;
        const mine = listing;
        let list;
        try {
            list = await api("GET", "/adapters");
        } catch (error) {
            if (mine !== listing) {
                return;
            }
            if (error instanceof Unauthorized) {
                askForToken(storedToken() ? "The service refused the token." : "The service asks for its token.");
                return;
            }
            showPageNotice(`The adapters could not be listed: ${error.message}. Trying again…`);
            setTimeout(() => {
                if (mine === listing) {
                    loadAdapters();
                }
            }, EventRetryMs);
            return;
        }
        if (mine !== listing) {
            return;
        }
        showPageNotice(list.length === 0 ? "The service serves no adapter." : "");
        forgetPanels();
        panels = new Map(list.map((summary) => [summary.id, new Panel(summary)]));
        document.getElementById("desk").replaceChildren(...[...panels.values()].map((panel) => panel.root));
        followEvents(mine);
        for (const panel of panels.values()) {
            panel.read();
        }
    }

    async function start() {
        document.getElementById("token-form").addEventListener("submit", onTokenGiven);
        try {
            const response = await fetch("/layout.json", { cache: "no-store" });
            layout = await response.json();
        } catch (error) {
            showPageNotice(`The panel's layout could not be loaded: ${error.message}`);
            return;
        }
        preloadPictures();
        loadAdapters();
    }

    start();
})();
