// Realm content in the real window, against the sample gateway: the native
// content view drawn in the page area under the interface, the address it
// reports, and its isolation: from the interface's bridge and addresses,
// from other realms' storage, from new windows, permissions and full screen.
import assert from "node:assert/strict";
import { test } from "node:test";

import {
  AREA,
  MAGENTA,
  clickAt,
  clickInContent,
  events,
  gateway,
  inContent,
  op,
  openRealm,
  outcome,
  pixels,
  session,
  settledOutcome,
  sleep,
  waitForEvent,
  waitInContent,
  xdotool,
} from "./content-harness.mjs";

test("content is drawn in the page area, over the interface, and only while shown", async () => {
  const tab = await openRealm("lab");
  await inContent(tab, `document.body.style.background = "${MAGENTA}"; document.querySelector("main").remove(); return "";`);
  try {
    const inside = [
      [AREA.x + 5, AREA.y + AREA.height - 5],
      [AREA.x + AREA.width - 5, AREA.y + AREA.height - 5],
    ];
    const outside = [
      [AREA.x - 5, AREA.y + 200],
      [AREA.x + AREA.width + 5, AREA.y + 200],
    ];
    let drawn = [];
    for (let i = 0; i < 80; i++) {
      drawn = await pixels([...inside, ...outside]);
      if (drawn[0] === MAGENTA && drawn[1] === MAGENTA) break;
      await sleep(50);
    }
    assert.deepEqual(drawn.slice(0, 2), [MAGENTA, MAGENTA], "the content fills the page area");
    assert.ok(
      drawn.slice(2).every((c) => c !== MAGENTA),
      `nothing of it outside the area: ${drawn}`,
    );

    await op("content.show", { tab: null });
    let hidden = [];
    for (let i = 0; i < 80; i++) {
      hidden = await pixels(inside);
      if (hidden.every((c) => c !== MAGENTA)) break;
      await sleep(50);
    }
    assert.ok(
      hidden.every((c) => c !== MAGENTA),
      "a content view that is not shown is not drawn",
    );
  } finally {
    await op("content.close", { tab });
  }
});

test("the display address follows the content within its realm: links, history and fragments", async () => {
  const tab = await openRealm("lab");
  const first = (await events("content.committed")).find((e) => e.tab === tab);
  assert.equal(first.display, "vorn://lab.vorn/");
  assert.equal(first.same_document, false);

  await inContent(tab, `document.querySelector('a[href="links.html"]').click(); return "";`);
  const linked = await waitForEvent("content.committed", (e) => e.tab === tab && e.url.endsWith("/lab/links.html"));
  assert.equal(linked.display, "vorn://lab.vorn/links.html");
  assert.equal(linked.traversal, false);

  await inContent(tab, `history.pushState({}, "", "links.html?step=2#here"); return "";`);
  const pushed = await waitForEvent("content.committed", (e) => e.tab === tab && e.same_document);
  assert.equal(pushed.display, "vorn://lab.vorn/links.html?step=2#here");

  // Back through the view's own history: reported as a traversal.
  await op("content.open", { tab, label: "lab", base: `${gateway}lab/`, gateway, url: `${gateway}lab/`, mode: "traverse" });
  const back = await waitForEvent("content.committed", (e) => e.tab === tab && e.traversal);
  assert.equal(back.display, "vorn://lab.vorn/");

  const title = await waitForEvent("content.title", (e) => e.tab === tab && e.title === "The Lab");
  assert.equal(title.title, "The Lab");
  await op("content.close", { tab });
});

test("content.open refuses an address outside the realm, a bad label and a base that is not the gateway's", async () => {
  const cases = [
    ["outside the base", { label: "lab", base: `${gateway}lab/`, gateway, url: `${gateway}orchard/` }],
    ["dot segments", { label: "lab", base: `${gateway}lab/`, gateway, url: `${gateway}lab/../orchard/` }],
    ["a label that is a path", { label: "../lab", base: `${gateway}lab/`, gateway, url: `${gateway}lab/` }],
    ["a base that is not the label's", { label: "lab", base: `${gateway}orchard/`, gateway, url: `${gateway}orchard/` }],
    ["a file base", { label: "lab", base: "file:///etc/", gateway: null, url: "file:///etc/passwd" }],
  ];
  for (const [name, args] of cases) {
    const reply = await session.invoke("shell:content.open", { tab: "refused", mode: "push", ...args });
    assert.ok("error" in reply, `${name} was accepted`);
  }
  assert.ok("error" in (await session.invoke("shell:bench.content_eval", { tab: "refused", script: "return 1" })));
});

test("links to other realms and to vorn: go to the interface; other schemes never load", async () => {
  const tab = await openRealm("lab", "links.html");
  await inContent(tab, `document.querySelector('a[href="../orchard/"]').click(); return "";`);
  const realm = await waitForEvent("content.open_realm", (e) => e.tab === tab && e.label === "orchard");
  assert.equal(realm.url, `${gateway}orchard/`);
  await inContent(tab, `document.querySelector('a[href="vorn://orchard.vorn/"]').click(); return "";`);
  await waitForEvent("content.open_realm", (e) => e.tab === tab && e.input === "vorn://orchard.vorn/");
  for (const href of ["data:text/html,%3Ch1%3EA%20data%20page%3C%2Fh1%3E", "file:///etc/passwd", "nolt://localhost/index.html"]) {
    await inContent(tab, `document.querySelector('a[href="${href}"]').click(); return "";`);
  }
  // A script's own trip out of the realm is stopped before it shows.
  await inContent(tab, `location.href = "${gateway}atlas/"; return "";`);
  await sleep(700);
  assert.equal(await inContent(tab, "return location.href"), `${gateway}lab/links.html`);
  assert.equal(await inContent(tab, "return document.title"), "Links — The Lab");
  await op("content.close", { tab });
});

test("content cannot reach the bridge, the interface's host or nolt:// addresses", async () => {
  const tab = await openRealm("lab", "bridge.html");
  assert.equal(await settledOutcome(tab, "handlers"), "absent");
  assert.equal(await settledOutcome(tab, "host"), "absent");
  assert.equal(await settledOutcome(tab, "message"), "absent");
  assert.equal(await settledOutcome(tab, "ipc"), "refused");
  assert.equal(await settledOutcome(tab, "nolt-fetch"), "refused");
  assert.equal(await settledOutcome(tab, "nolt-frame"), "refused");
  // A message through any handler the page could find would have added this name.
  const names = await session.invoke("list_names", {});
  assert.ok(!JSON.stringify(names).includes("lab-probe"), "the page's call reached the commands");
  await op("content.close", { tab });
});

test("a right click offers in the interface only what edits, and in a realm's page opens links in a tab", async () => {
  const menuAfter = async (count, what) => {
    for (let i = 0; i < 200; i++) {
      const menu = await op("bench.last_menu");
      if (menu.count > count) return menu;
      await sleep(25);
    }
    throw new Error(`no menu for ${what}`);
  };
  // The menu takes the keys once it is up: Escape until it has gone.
  const dismiss = async () => {
    for (let i = 0; i < 40 && (await op("bench.last_menu")).open; i++) {
      xdotool("key", "Escape");
      await sleep(50);
    }
    assert.equal((await op("bench.last_menu")).open, false, "the menu went");
  };
  const rightClickInterface = async (selector) => {
    const count = (await op("bench.last_menu")).count;
    const [x, y] = await session.execute(`const r = document.querySelector(arguments[0]).getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];`, selector);
    await clickAt(x, y, 3);
    const menu = await menuAfter(count, selector);
    await dismiss();
    return menu;
  };
  const navigation = ["go-back", "go-forward", "stop", "reload", "inspect-element"];

  const field = await rightClickInterface('input[aria-label="Address"]');
  assert.equal(field.view, "interface");
  assert.ok(field.shown && field.items.includes("copy") && field.items.includes("paste"), JSON.stringify(field));
  assert.deepEqual(
    field.items.filter((item) => navigation.includes(item)),
    [],
  );
  const footer = await rightClickInterface("[data-status-line]");
  assert.deepEqual([footer.view, footer.shown, footer.items], ["interface", false, []], "no menu where nothing edits");

  const tab = await openRealm("atlas");
  await waitInContent(tab, `return document.readyState === "complete"`, "the page and its images");
  const count = (await op("bench.last_menu")).count;
  await clickInContent(tab, 'a[href="regions/"]', 3);
  const link = await menuAfter(count, "a link of the realm");
  await dismiss();
  assert.equal(link.view, "content");
  assert.ok(link.items.includes("Open Link in New Tab"), JSON.stringify(link));
  assert.ok(!link.items.includes("open-link-in-new-window"), JSON.stringify(link));
  await op("content.close", { tab });
});

test("content cannot open windows: window.open answers null, a same-realm one becomes a new tab", async () => {
  const tab = await openRealm("lab", "windows.html");
  // On load, without the user: nothing at all.
  assert.equal(await settledOutcome(tab, "open-unasked"), "blocked");
  await sleep(300);
  assert.deepEqual(await events("content.new_tab"), []);

  await clickInContent(tab, 'button[data-name="open-same"]');
  assert.equal(await settledOutcome(tab, "open-same"), "blocked");
  const opened = await waitForEvent("content.new_tab", (e) => e.tab === tab, "the window as a tab");
  assert.deepEqual([opened.url, opened.label], [`${gateway}lab/`, "lab"]);

  await clickInContent(tab, 'a[href="./"][target="_blank"]');
  for (let i = 0; i < 200 && (await events("content.new_tab")).length < 2; i++) await sleep(25);
  const tabs = await events("content.new_tab");
  assert.equal(tabs.length, 2, "the _blank link gave a new tab");
  assert.equal(tabs[1].url, `${gateway}lab/`);
  assert.equal(await inContent(tab, "return location.href"), `${gateway}lab/windows.html`);
  await op("content.close", { tab });
});

test("every permission is refused and the page never goes full screen, even for the user's click", async () => {
  const tab = await openRealm("lab", "permissions.html");
  try {
    for (const name of ["geolocation", "notifications", "camera", "microphone", "pointerlock", "fullscreen", "clipboard"]) {
      await clickInContent(tab, `button[data-probe="${name}"]`);
      // Reading the clipboard waits for the user in a menu of the engine's own: never allowed unasked.
      if (name === "clipboard") {
        await sleep(500);
        assert.notEqual(await outcome(tab, name), "allowed");
        xdotool("key", "Escape");
        continue;
      }
      const result = await settledOutcome(tab, name);
      assert.ok(["refused", "unavailable"].includes(result), `${name}: ${result}`);
    }
    assert.equal(await op("window.is_fullscreen"), false);
  } finally {
    await op("content.close", { tab });
  }
});

test("each realm keeps its storage to itself, away from other realms and the interface", async () => {
  const lab = await openRealm("lab", "bridge.html", { show: false });
  assert.equal(await settledOutcome(lab, "storage"), "allowed");
  assert.equal(await settledOutcome(lab, "cookie"), "allowed");
  // Earlier visits in this run count too: the realm's storage persists.
  const visits = await inContent(lab, "return localStorage.getItem('lab.visits')");
  assert.match(visits, /^[1-9]\d*$/);
  assert.match(await inContent(lab, "return document.cookie"), /lab_visits=[1-9]/);

  // The same origin on the gateway, another realm: nothing of the lab's.
  const atlas = await openRealm("atlas", "", { show: false });
  assert.equal(await inContent(atlas, "return String(localStorage.getItem('lab.visits'))"), "null");
  assert.equal(await inContent(atlas, "return document.cookie"), "");
  // Another view of the same realm shares its storage.
  const again = await openRealm("lab", "", { show: false });
  assert.match(await inContent(again, "return String(localStorage.getItem('lab.visits'))"), /^[1-9]\d*$/);
  assert.equal(await session.execute("return localStorage.getItem('lab.visits')"), null);
  assert.ok(!(await session.execute("return document.cookie")).includes("lab_visits"));
  for (const tab of [lab, atlas, again]) await op("content.close", { tab });

  assert.deepEqual((await op("content.realms_with_data")).filter((l) => l === "lab" || l === "atlas").sort(), ["atlas", "lab"]);
});
