// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { TypedKey } from '../bridge/shell/early-keys';
import { mayClaimFocus, noteNavigationStart } from '../pages/focusClaim';
import { playEarlyKeys, replayKeys } from './earlyKeys';

const key = (k: string, mods: Partial<TypedKey> = {}): TypedKey => ({ key: k, ctrl: false, shift: false, alt: false, meta: false, ...mods });
const typed = (text: string): TypedKey[] => [...text].map((c) => key(c));

let cleanups: (() => void)[] = [];
afterEach(() => {
  for (const clean of cleanups) clean();
  cleanups = [];
  document.body.innerHTML = '';
});

/** An address field like the header's: Ctrl+L anywhere focuses it; its form records what it submits. */
function addressField(): { field: HTMLInputElement; submitted: string[]; inputs: string[] } {
  document.body.innerHTML = '<form><input id="address" type="text" value="home.vorn" /></form><input id="other" type="text" />';
  const field = document.getElementById('address') as HTMLInputElement;
  const submitted: string[] = [];
  const inputs: string[] = [];
  field.form!.addEventListener('submit', (e) => {
    e.preventDefault();
    submitted.push(field.value);
  });
  field.addEventListener('input', () => inputs.push(field.value));
  const onKey = (e: KeyboardEvent) => {
    if (e.ctrlKey && e.key.toLowerCase() === 'l') {
      e.preventDefault();
      field.focus();
      field.select();
    }
  };
  window.addEventListener('keydown', onKey);
  cleanups.push(() => window.removeEventListener('keydown', onKey));
  return { field, submitted, inputs };
}

describe('replayKeys', () => {
  it('plays Ctrl+L, an address and Return into the address field, which submits it', () => {
    const { field, submitted, inputs } = addressField();
    replayKeys([key('l', { ctrl: true }), ...typed('registry'), key('Enter')]);
    expect(submitted).toEqual(['registry']);
    expect(field.value).toBe('registry');
    // One input event a key, as typing gives.
    expect(inputs).toEqual(['r', 're', 'reg', 'regi', 'regis', 'regist', 'registr', 'registry']);
  });

  const cases: { name: string; focus: string | null; keys: TypedKey[]; address: string; other: string; submitted: string[] }[] = [
    { name: 'keys with the focus nowhere go nowhere', focus: null, keys: [...typed('abc'), key('Enter')], address: 'home.vorn', other: '', submitted: [] },
    { name: 'keys go to the field that holds the focus', focus: 'other', keys: typed('abc'), address: 'home.vorn', other: 'abc', submitted: [] },
    { name: 'Backspace deletes before the caret', focus: 'other', keys: [...typed('abcd'), key('Backspace'), key('e')], address: 'home.vorn', other: 'abce', submitted: [] },
    { name: 'a shortcut is not typed', focus: 'other', keys: [key('a'), key('b', { ctrl: true }), key('c', { alt: true })], address: 'home.vorn', other: 'a', submitted: [] },
    { name: 'named keys are not typed', focus: 'other', keys: [key('a'), key('ArrowLeft'), key('Escape'), key('Tab')], address: 'home.vorn', other: 'a', submitted: [] },
    { name: 'a character beyond the basic plane goes in whole', focus: 'other', keys: [key('🚗'), key('x')], address: 'home.vorn', other: '🚗x', submitted: [] },
  ];
  for (const { name, focus, keys, address, other, submitted: expected } of cases) {
    it(name, () => {
      const { field, submitted } = addressField();
      if (focus) (document.getElementById(focus) as HTMLInputElement).focus();
      replayKeys(keys);
      expect(field.value).toBe(address);
      expect((document.getElementById('other') as HTMLInputElement).value).toBe(other);
      expect(submitted).toEqual(expected);
    });
  }

  it("a key its field's handler prevents stays out of the field", () => {
    const { field } = addressField();
    field.addEventListener('keydown', (e) => {
      if (e.key === 'x') e.preventDefault();
    });
    field.focus();
    field.select();
    replayKeys(typed('axb'));
    expect(field.value).toBe('ab');
  });

  it('counts as typing: a page that comes later does not take the focus', () => {
    addressField();
    const own = document.getElementById('other')!;
    noteNavigationStart();
    expect(mayClaimFocus(own)).toBe(true);
    replayKeys(typed('ab'));
    expect(mayClaimFocus(own)).toBe(false);
  });
});

describe('playEarlyKeys', () => {
  it('asks again after each answer it plays back, and stops at the first empty one', async () => {
    const answers = [typed('regi'), typed('s'), [], typed('never')];
    const played: string[] = [];
    let asked = 0;
    await playEarlyKeys(
      () => Promise.resolve(answers[asked++] ?? []),
      (keys) => played.push(keys.map((k) => k.key).join('')),
      () => true,
    );
    expect(played).toEqual(['regi', 's']);
    expect(asked).toBe(3);
  });

  it('plays nothing back once the interface is gone', async () => {
    const played: TypedKey[][] = [];
    await playEarlyKeys(
      () => Promise.resolve(typed('ab')),
      (keys) => played.push(keys),
      () => false,
    );
    expect(played).toEqual([]);
  });
});
