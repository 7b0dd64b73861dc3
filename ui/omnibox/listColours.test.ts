import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

// The theme's tokens, read from its stylesheet, so that a change of a colour
// there is checked here.
const css = readFileSync(new URL('../theme/theme.css', import.meta.url), 'utf8');

function tokens(selector: string): Map<string, string> {
  const start = css.indexOf(`${selector} {`);
  const block = css.slice(start, css.indexOf('}', start));
  return new Map([...block.matchAll(/--([\w-]+):\s*([^;]+);/g)].map((m) => [m[1]!, m[2]!.trim()]));
}
const THEMES = { dark: tokens(":root[data-theme='dark']"), light: tokens(":root[data-theme='light']") };

type Rgba = [number, number, number, number];

function parse(hex: string): Rgba {
  const h = hex.replace('#', '');
  const digits = h.length <= 4 ? [...h].map((c) => c + c) : (h.match(/../g) ?? []);
  const [r, g, b, a = 'ff'] = digits;
  return [parseInt(r!, 16), parseInt(g!, 16), parseInt(b!, 16), parseInt(a, 16) / 255];
}

/** `top` painted over an opaque `under`. */
function over(top: Rgba, under: Rgba): Rgba {
  const a = top[3];
  return [0, 1, 2].map((i) => top[i]! * a + under[i]! * (1 - a)).concat(1) as Rgba;
}

function luminance([r, g, b]: Rgba): number {
  const lin = (v: number) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

function contrast(a: Rgba, b: Rgba): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi! + 0.05) / (lo! + 0.05);
}

describe('the suggestion list colours', () => {
  for (const [theme, t] of Object.entries(THEMES)) {
    const colour = (name: string) => parse(t.get(name) ?? THEMES.dark.get(name)!);
    // The list is the chrome tone made opaque over the page colour.
    const list = over(colour('chrome'), colour('background'));
    const active = over(colour('option-active'), list);

    it.each([
      ['the selected row against the list', 3, active, list],
      ['the selected row text', 4.5, over(colour('option-active-fg'), active), active],
      ['the selected row secondary text', 4.5, over(colour('option-active-muted'), active), active],
      ['a row text', 4.5, over(colour('foreground'), list), list],
      ['a row secondary text', 4.5, over(colour('muted'), list), list],
    ])(`${theme}: %s reads at least %s`, (_name, floor, fg, bg) => {
      expect(contrast(fg, bg)).toBeGreaterThanOrEqual(floor);
    });
  }
});
