// A proxy on loopback in front of the sample registry and gateway for the
// app tests: it passes every request on as it came, writes down each one
// (method, path, headers), and holds the requests a test names until it
// lets them go, so "a slow registry" or "a slow page" lasts exactly as long
// as the test needs and no timer decides it.
import http from "node:http";
import { once } from "node:events";

/** Starts the proxy for `target` (a base URL); resolves to its controls. */
export async function startProxy(target) {
  const upstream = new URL(target);
  const seen = [];
  let holding = null; // (request) => boolean
  let held = [];

  const pass = (req, res) => {
    const forward = http.request({ host: upstream.hostname, port: upstream.port, method: req.method, path: req.url, headers: { ...req.headers, host: upstream.host } }, (answer) => {
      res.writeHead(answer.statusCode ?? 502, answer.headers);
      answer.pipe(res);
    });
    forward.on("error", () => {
      if (!res.headersSent) res.writeHead(502);
      res.end();
    });
    req.pipe(forward);
  };

  const server = http.createServer((req, res) => {
    seen.push({ method: req.method, path: req.url, headers: req.headers });
    if (holding?.(req)) held.push(() => pass(req, res));
    else pass(req, res);
  });
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  const base = `http://127.0.0.1:${server.address().port}`;

  return {
    base,
    /** Every request so far, oldest first. */
    seen: () => [...seen],
    /** Holds the requests `which` picks from now on, until `release`. */
    hold(which) {
      holding = which;
    },
    /** The requests held now. */
    holdingCount: () => held.length,
    /** Stops holding; the held requests go on. */
    release() {
      holding = null;
      const waiting = held;
      held = [];
      waiting.forEach((go) => go());
    },
    async stop() {
      this.release();
      server.closeAllConnections();
      server.close();
      await once(server, "close");
    },
  };
}
