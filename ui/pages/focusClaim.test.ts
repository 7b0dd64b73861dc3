// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { mayClaimFocus, noteNavigationStart } from './focusClaim';

const press = (key: string) => window.dispatchEvent(new KeyboardEvent('keydown', { key }));
const field = (type: string) => {
  const el = document.createElement('input');
  el.type = type;
  document.body.append(el);
  return el;
};

beforeEach(() => {
  document.body.replaceChildren();
  (document.activeElement as HTMLElement | null)?.blur?.();
});

describe('mayClaimFocus', () => {
  const own = () => field('text');
  it.each<[string, (mine: HTMLInputElement) => void, boolean]>([
    ['nothing focused and no key since the navigation began', () => noteNavigationStart(), true],
    ['the key that started the navigation', () => (press('Enter'), noteNavigationStart()), true],
    ['a key pressed while the navigation runs', () => (noteNavigationStart(), press('r')), false],
    ['only a modifier pressed while it runs', () => (noteNavigationStart(), press('Shift')), true],
    ['another text field focused', () => (noteNavigationStart(), field('text').focus()), false],
    ['a check box focused', () => (noteNavigationStart(), field('checkbox').focus()), true],
    ['its own field focused', (mine) => (noteNavigationStart(), mine.focus()), true],
  ])('%s', (_name, arrange, expected) => {
    const mine = own();
    arrange(mine);
    expect(mayClaimFocus(mine)).toBe(expected);
  });
});
