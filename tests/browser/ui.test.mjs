import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { artifactsDir, launchBrowser, startServer } from "./harness.mjs";

let server;
let browser;
let page;
const requests = [];
const pageErrors = [];

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  await page.setViewportSize({ width: 900, height: 600 });
  page.on("request", (request) => requests.push(request.url()));
  page.on("pageerror", (error) => pageErrors.push(error.message));
});

after(async () => {
  await browser?.close();
  await server?.close();
  assert.deepEqual(pageErrors, [], "script errors on the page");
});

async function open(path) {
  await page.goto(server.origin + path);
  await page.waitForSelector("main");
}

/** The 8-bit sRGB channels that Chromium paints for a CSS colour. */
function paintedRgb(cssColor) {
  return page.evaluate((color) => {
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 1;
    const context = canvas.getContext("2d");
    context.fillStyle = color;
    context.fillRect(0, 0, 1, 1);
    return [...context.getImageData(0, 0, 1, 1).data.slice(0, 3)];
  }, cssColor);
}

/** The colour actually on screen at a viewport point, read back from a screenshot. */
async function pixelAt(x, y) {
  const png = (await page.screenshot({ clip: { x, y, width: 1, height: 1 } })).toString("base64");
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = "data:image/png;base64," + data;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 1;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    return [...context.getImageData(0, 0, 1, 1).data.slice(0, 3)];
  }, png);
}

function hex(rgb) {
  return "#" + rgb.map((c) => c.toString(16).padStart(2, "0")).join("").toUpperCase();
}

function assertNear(actual, expected, message) {
  const want = expected.match(/[0-9A-F]{2}/g).map((c) => parseInt(c, 16));
  assert.ok(
    actual.every((c, i) => Math.abs(c - want[i]) <= 1),
    `${message}: painted ${hex(actual)}, expected about ${expected}`,
  );
}

async function style(selector, property, pseudo = null) {
  return page.$eval(selector, (el, [prop, pseudo]) => getComputedStyle(el, pseudo).getPropertyValue(prop), [property, pseudo]);
}

async function rect(selector) {
  return page.$eval(selector, (el) => el.getBoundingClientRect().toJSON());
}

async function settle(selector) {
  await page.$eval(selector, (el) => Promise.all(el.getAnimations({ subtree: true }).map((a) => a.finished)));
}

describe("theme", () => {
  it("paints the four colour tokens where the interface uses them", async () => {
    await open("/model");
    const tokens = [
      ["--color-text", "oklch(33.33% .006 214.37)", "body", "color", "#333738"],
      ["--color-background", "oklch(88.53% 0 0)", "body", "background-color", "#D9D9D9"],
      ["--color-primary", "oklch(73.82% .102 187.91)", "a[aria-current=page]", "color", "#4FBFB6"],
      ["--color-elevation-1", "oklch(84.52% 0 0)", "main .bg-elevation-1", "background-color", "#CCCCCC"],
    ];
    for (const [token, value, selector, property, srgb] of tokens) {
      assert.equal((await style("html", token)).trim(), value, token);
      assertNear(await paintedRgb(await style(selector, property)), srgb, `${selector} ${property}`);
    }
    assertNear(await paintedRgb(await style("p.text-gray-500", "color")), "#6A7282", "gray-500");
  });

  it("sets the sans stack as the page font and the mono stack on the path box", async () => {
    await open("/model");
    for (const selector of ["html", "body", "h3", "button"]) {
      assert.equal(
        await style(selector, "font-family"),
        'Inter, ui-sans-serif, system-ui, sans-serif, "Apple Color Emoji", "Segoe UI Emoji", "Segoe UI Symbol", "Noto Color Emoji"',
        selector,
      );
    }
    assert.equal(
      await style("input.font-mono", "font-family"),
      'ui-monospace, SFMono-Regular, Menlo, Monaco, Consolas, "Liberation Mono", "Courier New", monospace',
    );
    assert.deepEqual(requests.filter((url) => !url.startsWith(server.origin) && !url.startsWith("data:")), []);
  });

  it("keeps the same colours with the system in dark mode", async () => {
    await page.emulateMedia({ colorScheme: "dark" });
    try {
      await open("/");
      assertNear(await paintedRgb(await style("body", "background-color")), "#D9D9D9", "dark background");
      assertNear(await paintedRgb(await style("body", "color")), "#333738", "dark text");
    } finally {
      await page.emulateMedia({ colorScheme: "light" });
    }
  });

  it("sizes w-128 at 512px and min-w-48 at 192px", async () => {
    await open("/model");
    assert.equal((await rect("input.w-128")).width, 512);
    assert.equal(await style(".min-w-48", "min-width"), "192px");
    for (const selector of ["main button.min-w-48", "main div.min-w-48"]) {
      assert.ok((await rect(selector)).width >= 192, selector);
    }
  });
});

describe("file location box", () => {
  it("has 1rem of padding on the left, 0.5rem elsewhere, and an accent ring only while focused", async () => {
    await open("/model");
    const box = "input.w-128";
    const paddings = await Promise.all(
      ["padding-top", "padding-right", "padding-bottom", "padding-left"].map((p) => style(box, p)),
    );
    assert.deepEqual(paddings, ["8px", "8px", "8px", "16px"]);
    assert.equal(await style(box, "box-shadow"), "none");

    await page.focus(box);
    const shadow = await style(box, "box-shadow");
    const ring = shadow.match(/(rgb|oklch|color)\([^)]*\)[^,]*inset|inset[^,]*(rgb|oklch|color)\([^)]*\)/);
    assert.ok(ring && /\b0px 0px 0px 2px\b/.test(ring[0]), `focused box-shadow: ${shadow}`);
    const ringColor = ring[0].match(/(rgb|oklch|color)\([^)]*\)/)[0];
    assertNear(await paintedRgb(ringColor), "#4FBFB6", "focus ring");
    assert.equal(await style(box, "outline-style"), "none");
    await page.$eval(box, (el) => el.blur());
    assert.equal(await style(box, "box-shadow"), "none");
  });
});

describe("toggle button", () => {
  it("clips its fill below and left when off and covers itself when on", async () => {
    await open("/model");
    const button = "main button.min-w-48";
    const fill = `${button} > span`;
    const offset = async () => {
      await settle(button);
      const [b, f] = [await rect(button), await rect(fill)];
      return { dx: f.x - b.x, dy: f.y - b.y, width: b.width, height: b.height, fw: f.width, fh: f.height };
    };

    const b = await rect(button);
    const spot = [Math.round(b.x + 4), Math.round(b.y + b.height / 2)];

    let o = await offset();
    assert.equal(await page.textContent(button), "Disabled");
    assertNear(await pixelAt(...spot), "#D9D9D9", "off: page shows through");
    assert.deepEqual([o.dx, o.dy, o.fw, o.fh], [-o.width, o.height, o.width, o.height]);
    assertNear(await paintedRgb(await style(button, "color")), "#4FBFB6", "off text");

    await page.click(button);
    o = await offset();
    assert.equal(await page.textContent(button), "Enabled");
    assert.deepEqual([o.dx, o.dy, o.fw, o.fh], [0, 0, o.width, o.height]);
    assertNear(await pixelAt(...spot), "#4FBFB6", "on: filled");
    assertNear(await paintedRgb(await style(button, "color")), "#FFFFFF", "on text");
    assert.equal(await style(button, "transition-duration"), "0.3s");

    await page.click(button);
    o = await offset();
    assert.deepEqual([o.dx, o.dy], [-o.width, o.height]);
  });
});

describe("settings rows", () => {
  it("cuts the longest description after three lines", async () => {
    await open("/commits");
    const clamp = await page.$eval("xpath=//h3[.='Enable Parallel Commits']/following-sibling::p", (p) => {
      const lineHeight = parseFloat(getComputedStyle(p).lineHeight);
      return {
        lineHeight,
        height: p.getBoundingClientRect().height,
        overflowing: p.scrollHeight > p.clientHeight + 1,
        clamp: getComputedStyle(p).webkitLineClamp,
      };
    });
    assert.equal(clamp.lineHeight, 20);
    assert.equal(clamp.height, 3 * clamp.lineHeight);
    assert.equal(clamp.overflowing, true);
    assert.equal(clamp.clamp, "3");
  });
});

describe("Home page", () => {
  it("draws the rule under the heading 24rem wide and 2px thick in the accent colour", async () => {
    await open("/");
    const hr = await rect("hr");
    assert.equal(hr.width, 384);
    assert.equal(hr.height, 2);
    assertNear(await paintedRgb(await style("hr", "border-top-color")), "#4FBFB6", "rule");
  });
});

describe("drop-down entries", () => {
  async function hoveredEntry() {
    await open("/model");
    await page.click("main div.min-w-48 > button");
    const entry = "main div.min-w-48 li:nth-child(3)";
    await page.hover(entry);
    return [await style(entry, "background-color"), await style(entry, "color")];
  }

  it("turn accent-coloured with white text under a hovering pointer", async () => {
    assert.equal(await page.evaluate(() => matchMedia("(hover: hover)").matches), true);
    const [background, color] = await hoveredEntry();
    assertNear(await paintedRgb(background), "#4FBFB6", "hovered background");
    const entry = await rect("main div.min-w-48 li:nth-child(3)");
    assertNear(await pixelAt(Math.round(entry.x + 2), Math.round(entry.y + 2)), "#4FBFB6", "hovered entry on screen");
    assertNear(await paintedRgb(color), "#FFFFFF", "hovered text");
  });

  it("keep their colours on a device that cannot hover", async () => {
    const cdp = await browser.context.newCDPSession(page);
    await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 1 });
    try {
      assert.equal(await page.evaluate(() => matchMedia("(hover: hover)").matches), false);
      const [background, color] = await hoveredEntry();
      assert.equal(background, "rgba(0, 0, 0, 0)");
      const entry = await rect("main div.min-w-48 li:nth-child(3)");
      assertNear(await pixelAt(Math.round(entry.x + 2), Math.round(entry.y + 2)), "#CCCCCC", "entry on list");
      assertNear(await paintedRgb(color), "#333738", "text");
    } finally {
      await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: false });
      await cdp.detach();
    }
  });
});

describe("drag strip", () => {
  for (const path of ["/", "/model", "/watcher", "/commits", "/cli", "/unknown"]) {
    it(`covers the top 2rem across the whole width with nothing else there on ${path}`, async () => {
      await open(path);
      const strip = await rect("[data-drag-region]");
      assert.deepEqual([strip.x, strip.y, strip.width, strip.height], [0, 0, 900, 32]);
      const hits = await page.evaluate(() => {
        const strip = document.querySelector("[data-drag-region]");
        const misses = [];
        for (let y = 0; y < 32; y += 3) {
          for (let x = 0; x < innerWidth; x += 7) {
            if (document.elementFromPoint(x, y) !== strip) misses.push([x, y]);
          }
        }
        const below = document.elementFromPoint(450, 33) === strip;
        // Anything that draws: text, images, controls, rules and filled or outlined boxes.
        const draws = (el) =>
          [...el.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim()) ||
          ["IMG", "INPUT", "BUTTON", "SELECT", "HR", "svg"].includes(el.tagName) ||
          getComputedStyle(el).backgroundColor !== "rgba(0, 0, 0, 0)" ||
          getComputedStyle(el).outlineStyle !== "none";
        const overlapping = [...document.querySelectorAll("#root *")].filter((el) => {
          const box = el.getBoundingClientRect();
          return el !== strip && box.top < 32 && box.height > 0 && draws(el);
        });
        return { misses, below, overlapping: overlapping.map((el) => el.outerHTML.slice(0, 60)) };
      });
      assert.deepEqual(hits, { misses: [], below: false, overlapping: [] });
    });
  }
});

describe("pages", () => {
  it("are saved as screenshots", async () => {
    mkdirSync(artifactsDir, { recursive: true });
    for (const [name, path, heading] of [
      ["home", "/", "Larkmoor Ironwood"],
      ["model", "/model", "File Location"],
      ["watcher", "/watcher", "Enable File Monitoring"],
      ["commits", "/commits", "Ideal Commit Size"],
      ["cli", "/cli", "Response Length"],
    ]) {
      await open(path);
      assert.equal(await page.textContent("main :is(h1, h3)"), heading);
      await page.screenshot({ path: join(artifactsDir, `${name}.png`) });
    }
  });
});
