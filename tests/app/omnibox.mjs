// The address field and the Settings history driven as a user would: real
// keys through xdotool (WebKitWebDriver cannot send key actions to this
// engine's build: "unsupported operation"; X events are what a keyboard
// makes anyway), and the page read by roles, names and visible text.
// Shared by omnibox.test.mjs and omnibox-history.test.mjs.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { createPointer } from "./pointer.mjs";
import { screenColours } from "./screen.mjs";
import { startApp, startRegistry, until, untilHome } from "./webdriver.mjs";

const xdo = (...args) => execFileSync("xdotool", args.map(String), { encoding: "utf8" });

/** Presses each key or chord in turn, in xdotool's names ("ctrl+l", "shift+Delete", "Return"). */
export const press = (...keys) => xdo("key", "--delay", 30, ...keys);

/** Types `text` key by key. */
export const type = (text) => xdo("type", "--delay", 30, text);

export const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export const statusIs = (text) => `return document.querySelector("[data-status-line]")?.textContent === ${JSON.stringify(text)}`;
export const field = `document.querySelector('[role="combobox"][aria-label="Address"]')`;
export const listbox = `document.querySelector('[role="listbox"][aria-label="Suggestions"]')`;

/**
 * The sample registry and the app with an empty home (so an empty history),
 * its window given the keyboard focus. Resolves to the WebDriver session,
 * the steps below bound to it, and `close()`.
 */
export async function openWindow(name) {
  const home = mkdtempSync(join(tmpdir(), `nolt-${name}-`));
  const registry = await startRegistry();
  let app;
  const close = async () => {
    await app?.session.delete();
    app?.driver.kill();
    await registry?.stop();
    rmSync(home, { recursive: true, force: true });
  };
  try {
    app = await startApp({ NOLT_SINGLE_INSTANCE: "1", HOME: home, ...(registry ? { VORN_REGISTRY_URL: registry.base } : {}) });
    await untilHome(app.session);
    const window = xdo("search", "--onlyvisible", "--name", "^NOLT$").trim().split("\n")[0];
    xdo(process.env.NOLT_TEST_WM ? "windowactivate" : "windowfocus", "--sync", window);
  } catch (error) {
    await close();
    throw error;
  }
  return { session: app.session, ...steps(app.session), close };
}

function steps(session) {
  const pointer = createPointer(() => session);
  let screenOffset = null;

  /** Ctrl+L, then `text` typed into the address field it selects. */
  async function typeAddress(text) {
    press("ctrl+l");
    await until(session, `return document.activeElement === ${field}`, "the address field's focus");
    type(text);
  }

  /** The list's rows as a reader sees them: why, the main text with its bold part, where it goes; null with no list. */
  const rows = () =>
    session.execute(`const list = ${listbox};
      return list ? [...list.querySelectorAll('[role="option"]')].map((o) => ({
        why: o.querySelector("[data-why]").textContent,
        text: o.querySelector("[data-text]").textContent,
        bold: [...o.querySelectorAll("[data-text] strong")].map((s) => s.textContent).join("|"),
        goes: o.querySelector("[data-goes]")?.textContent ?? "",
        selected: o.getAttribute("aria-selected") === "true",
      })) : null;`);

  return {
    typeAddress,
    rows,

    /** Types `text` and Return, and waits for the status line to say `status`. */
    async go(text, status) {
      await typeAddress(text);
      press("Return");
      await until(session, statusIs(status), `the page for ${text}`);
    },

    /**
     * Waits until the field holds all of `typed` (the keys reach the page
     * after xdotool returns) and the list shows rows for it, then reads them.
     */
    async rowsFor(typed) {
      await until(session, `return ${field}.value.startsWith(${JSON.stringify(typed)}) && ${listbox}?.querySelectorAll('[role="option"]').length > 0`, `the suggestions for ${typed}`);
      return rows();
    },

    /** Waits until the field shows `text` as typed (completed or not), then long enough for a list to have shown; true when none did. */
    async noListFor(text) {
      await until(session, `return ${field}.value.startsWith(${JSON.stringify(text)})`, `"${text}" in the field`);
      // The list is drawn with the key; the names the focus asked for come a moment later.
      await pause(300);
      return (await rows()) === null;
    },

    /** The field's text with the selected part in brackets, the caret as "|". */
    fieldState: () =>
      session.execute(`const f = ${field};
        return f.selectionStart === f.selectionEnd
          ? f.value.slice(0, f.selectionStart) + "|" + f.value.slice(f.selectionEnd)
          : f.value.slice(0, f.selectionStart) + "[" + f.value.slice(f.selectionStart, f.selectionEnd) + "]" + f.value.slice(f.selectionEnd);`),

    /**
     * What the screen shows at `points`, in the interface's coordinates. The
     * first call rests the pointer on the interface and reads where it is on
     * the screen; it stays there, so that no hover changes what is drawn.
     */
    async onScreen(points) {
      if (!screenOffset) {
        await pointer.moveTo(40, 60);
        const at = xdo("getmouselocation", "--shell");
        const read = (name) => Number(new RegExp(`^${name}=(-?\\d+)$`, "m").exec(at)[1]);
        screenOffset = [read("X") - 40, read("Y") - 60];
      }
      return screenColours(points.map(([x, y]) => [screenOffset[0] + x, screenOffset[1] + y]));
    },

    /** Closes the list and gives the field up, so the next step starts from the tab's address. */
    async leaveField() {
      press("Escape", "Escape");
      await session.execute(`${field}.blur();`);
    },

    /** Waits until the focus is on `expected` ("role: name", the way assistive technology announces it); fails saying where it is. */
    async focusIs(expected) {
      let now = null;
      for (let i = 0; i < 200; i++) {
        now = await session.execute(`const el = document.activeElement;
          const role = el.getAttribute("role") ?? ({ BUTTON: "button", INPUT: el.type === "search" ? "searchbox" : el.type }[el.tagName] ?? el.tagName.toLowerCase());
          return role + ": " + (el.getAttribute("aria-label") ?? el.labels?.[0]?.textContent.trim() ?? el.textContent.trim());`);
        if (now === expected) return;
        await pause(25);
      }
      assert.equal(now, expected, "the focus");
    },
  };
}
