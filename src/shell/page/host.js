// Injected by the NOLT shell into the app's own top-level document before
// any of its scripts run. It is the only thing that talks to the native
// side; ui/bridge/shell.ts wraps it for the interface. The shell calls this
// function with its options: {tracing}, true when it keeps a start-up
// timeline (NOLT_TRACE=1, NOLT_BENCH=1) and wants the page's marks.
//
// Every call is a POST to the ipc: scheme, which the shell answers when the
// result is ready. The page has no script message handler: one would start
// a script engine in the shell's own process just to read its messages.
((options) => {
  "use strict";
  if (window.__NOLT__) return;

  const DRAG_REGION_ATTR = "data-nolt-drag-region";
  const EXTERNAL = /^(https?|mailto|tel):/i;
  // The page's own fetch as it was before any of its scripts ran.
  const fetchFromShell = window.fetch.bind(window);
  const listeners = new Map();
  // Calls each listener of `event` with `payload`, one's fault never
  // stopping the next; what each returned, null for one that threw.
  function runListeners(event, payload) {
    return [...(listeners.get(event) || [])].map((listener) => {
      try {
        return listener(payload);
      } catch (error) {
        console.error(error);
        return null;
      }
    });
  }

  // Every reply is the JSON text {"ok": value} or {"error": "message"}.
  const unwrap = (text) => {
    const reply = JSON.parse(text);
    if (Object.prototype.hasOwnProperty.call(reply, "error")) throw reply.error;
    return reply.ok;
  };
  const asMessage = (error) => (typeof error === "string" ? error : String(error && error.message ? error.message : error));

  const send = async (command, args) => {
    // text/plain keeps the request "simple", so no CORS preflight precedes it.
    const response = await fetchFromShell("ipc://localhost/" + encodeURIComponent(command), {
      method: "POST",
      headers: { "Content-Type": "text/plain" },
      body: JSON.stringify(args === undefined ? {} : args),
    });
    return unwrap(await response.text());
  };

  const host = {
    tracing: Boolean(options && options.tracing),
    // send is async: whatever fails in it, encoding the call included,
    // comes back as a rejection, never as a throw.
    invoke: (command, args) => send(command, args).catch((error) => Promise.reject(asMessage(error))),
    on(event, handler) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      const entry = (payload) => handler(payload);
      listeners.get(event).add(entry);
      return () => {
        const set = listeners.get(event);
        if (set) set.delete(entry);
      };
    },
    // Called by the shell as the window closes: settles once every
    // listener of "window.closing" has finished what it returned.
    closing() {
      return Promise.allSettled(runListeners("window.closing", null)).then(() => null);
    },
    // Called by the shell with the event name and the payload's JSON text.
    dispatch(event, payloadJson) {
      if (listeners.has(event)) runListeners(event, JSON.parse(payloadJson));
    },
  };
  Object.freeze(host);
  Object.defineProperty(window, "__NOLT__", { value: host, enumerable: false, configurable: false, writable: false });

  // Window moves start from the elements the interface marks, and only from
  // a press on a marked element itself: a press on anything inside one (a
  // title, a chip, a row of a list, the text of a dialog) belongs to that
  // element, as does anything in a part that is never a handle. The shell
  // begins the move only once the pointer leaves the drag threshold with the
  // button held, so a click never moves the window. A double-click on a
  // marked element toggles maximise, as on a title bar.
  const NEVER_A_HANDLE = "[data-no-drag], [role=dialog], [role=listbox], [role=menu], [popover]";
  const isHandle = (target) =>
    target instanceof Element && target.hasAttribute(DRAG_REGION_ATTR) && !target.closest(NEVER_A_HANDLE);

  document.addEventListener(
    "mousedown",
    (event) => {
      if (event.button !== 0 || !isHandle(event.target)) return;
      // No text selection and no change of focus from a press on a title bar.
      event.preventDefault();
      const op = event.detail === 2 ? "shell:window.toggle_maximize" : "shell:window.start_dragging";
      // A click's request finds its press released: nothing to move, and nothing to report.
      host.invoke(op, {}).catch(() => undefined);
    },
    true,
  );

  // Links meant for a new window, or clicked with Ctrl or Shift, leave the
  // app for the system's handler when they are http, https, mailto or tel.
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) => node instanceof Element && node.localName === "a" && node.href);
    if (!link || !EXTERNAL.test(link.href)) return;
    if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    event.preventDefault();
    host.invoke("shell:opener.open_url", { url: link.href }).catch(() => undefined);
  });
})
