// Runs right after the interface as the build drew it (chrome/firstFrame.tsx),
// before the interface's script. Until that script takes over, a control
// drawn here has no handler yet: a press is kept instead (it neither moves
// the focus nor selects text), and so is a key, and both are played back in
// order once the interface listens (chrome/firstFrameInput.ts takes them
// from window.__noltFirstFrame). In the NOLT window no key gets here: the
// window holds them until the interface asks; in a plain browser they would
// land in a field the interface is about to take over.
// As this frame is drawn the page tells the window, as the interface's
// script would, so the start-up timeline need not wait for the script; and only once it is drawn does the interface's script load,
// so that frame does not wait for it either. A page that draws no frame
// (one that is not shown) loads it after a moment all the same. The build
// puts this file inline after the drawn interface, with the script's
// address for NOLT_ENTRY, where the content policy admits it by its hash.
(function () {
  var kept = [];
  var loading = false;
  function loadInterface() {
    if (loading) return;
    loading = true;
    var script = document.createElement('script');
    script.type = 'module';
    script.src = 'NOLT_ENTRY';
    document.head.appendChild(script);
  }
  setTimeout(loadInterface, document.visibilityState === 'hidden' ? 0 : 250);
  var types = ['pointerdown', 'mousedown', 'mouseup', 'click', 'dblclick', 'auxclick', 'contextmenu', 'keydown', 'keypress', 'keyup'];
  function keep(event) {
    event.preventDefault();
    event.stopImmediatePropagation();
    var modifiers = { ctrl: event.ctrlKey, shift: event.shiftKey, alt: event.altKey, meta: event.metaKey };
    if (event.type === 'click') {
      kept.push({ click: { x: event.clientX, y: event.clientY, button: event.button, ctrl: modifiers.ctrl, shift: modifiers.shift, alt: modifiers.alt, meta: modifiers.meta } });
    } else if (event.type === 'keydown') {
      kept.push({ key: { key: event.key, ctrl: modifiers.ctrl, shift: modifiers.shift, alt: modifiers.alt, meta: modifiers.meta } });
    }
  }
  for (var i = 0; i < types.length; i++) window.addEventListener(types[i], keep, true);
  window.__noltFirstFrame = {
    take: function () {
      for (var j = 0; j < types.length; j++) window.removeEventListener(types[j], keep, true);
      var taken = kept;
      kept = [];
      return taken;
    },
  };
  requestAnimationFrame(function () {
    // Said from the animation frame, before this frame is drawn: the next
    // frame the window draws after hearing it is the one that brings this
    // drawing, and the window waits for that one without asking for an
    // earlier frame of its own, which would hold this one back.
    // The host's calls never throw; a refused one only leaves the timeline
    // without the interface's frame.
    var host = window.__NOLT__;
    if (host) host.invoke("page:interface_shown", { at: performance.timeOrigin + performance.now() }).catch(function () {});
    // A task queued from the animation frame runs once that frame is drawn.
    var channel = new MessageChannel();
    channel.port1.onmessage = function () {
      channel.port1.close();
      loadInterface();
    };
    channel.port2.postMessage(null);
  });
})();
