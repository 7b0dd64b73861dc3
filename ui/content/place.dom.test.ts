// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { documentOverlays } from './place';

afterEach(() => {
  document.body.replaceChildren();
});

const settle = () => new Promise((done) => setTimeout(done, 0));

describe('documentOverlays.watch', () => {
  it.each([
    ['a row added to an open list', (list: HTMLElement) => list.append(document.createElement('li'))],
    ['a text typed into a row', (list: HTMLElement) => (list.firstChild!.firstChild! as Text).replaceData(0, 0, 'x')],
    ['a class changed outside the overlay', () => document.body.classList.add('moved')],
    ['the window resized', () => window.dispatchEvent(new Event('resize'))],
  ])('hears %s, and nothing once stopped', async (_name, change) => {
    const list = document.createElement('ul');
    list.setAttribute('data-overlay', '');
    list.innerHTML = '<li>he</li>';
    document.body.append(list);
    let heard = 0;
    const stop = documentOverlays.watch(() => heard++);
    await settle();
    const before = heard;
    change(list);
    await settle();
    expect(heard).toBeGreaterThan(before);
    stop();
    const stopped = heard;
    change(list);
    await settle();
    expect(heard).toBe(stopped);
  });
});
