// The real pointer and keyboard over the app's window, through xdotool.
// Page coordinates are the interface's: the first move finds where its
// (0, 0) lies in the X window by moving over a part that is always the
// interface's.
import { execFileSync } from "node:child_process";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function xdotool(...args) {
  return execFileSync("xdotool", args.map(String), { encoding: "utf8" }).trim();
}

/** `session()` answers the WebDriver session of the app now running; `forget()` after a new launch. */
export function createPointer(session) {
  let windowId;
  let offset;

  async function focusWindow() {
    if (!windowId) windowId = xdotool("search", "--onlyvisible", "--name", "^NOLT$").split("\n")[0];
    xdotool(process.env.NOLT_TEST_WM ? "windowactivate" : "windowfocus", "--sync", windowId);
  }

  async function calibrate() {
    await focusWindow();
    if (offset) return;
    await session().execute(`if (!window.__moves) {
      window.__moves = [];
      document.addEventListener("mousemove", (e) => window.__moves.push([e.clientX, e.clientY]), true);
    }`);
    for (const [x, y] of [
      [40, 60],
      [60, 80],
    ]) {
      await session().execute("window.__moves.length = 0");
      xdotool("mousemove", "--window", windowId, x, y);
      for (let i = 0; i < 80; i++) {
        const moves = await session().execute("return window.__moves");
        if (moves.length > 0) {
          const [cx, cy] = moves.at(-1);
          offset = [x - cx, y - cy];
          return;
        }
        await sleep(25);
      }
    }
    throw new Error("the pointer never reached the interface");
  }

  async function moveTo(x, y) {
    await calibrate();
    xdotool("mousemove", "--window", windowId, Math.round(x + offset[0]), Math.round(y + offset[1]));
    await sleep(50);
  }

  // The pointer is set down at once, one motion and the press, as a script
  // or a jump of the pointer does: the press must reach whatever is drawn
  // there, a panel over the content too.
  async function clickAt(x, y, button = 1) {
    await moveTo(x, y);
    xdotool("click", String(button));
  }

  return {
    focusWindow,
    moveTo,
    clickAt,
    forget() {
      windowId = undefined;
      offset = undefined;
    },
  };
}
