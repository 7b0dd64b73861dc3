// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Handler = (event: unknown) => void;
const handlers = vi.hoisted(() => new Map<string, (payload: unknown) => void>());
vi.mock('../bridge/shell/events', () => ({
  listen: async (name: string, handler: (payload: unknown) => void) => {
    handlers.set(name, handler);
    return () => handlers.delete(name);
  },
}));
const ops = vi.hoisted(() => ({
  save: vi.fn<(id: string) => Promise<{ name: string; path: string }>>(async () => ({
    name: 'report (1).pdf',
    path: '/home/u/Downloads/report (1).pdf',
  })),
  discard: vi.fn<(id: string) => Promise<null>>(async () => null),
  cancel: vi.fn<(id: string) => Promise<null>>(async () => null),
  reveal: vi.fn<(id: string) => Promise<null>>(async () => null),
}));
vi.mock('../bridge/shell/downloads', () => ({ downloadOps: ops }));

const { DownloadPanel } = await import('./DownloadPanel');
const { overlays } = await import('../content/overlay');

let root: HTMLElement;

async function settle() {
  await act(async () => {
    await new Promise((r) => setTimeout(r, 0));
  });
}

async function send(name: string, payload: Record<string, unknown>) {
  await act(async () => {
    (handlers.get(name) as Handler)({ tab: 't1', id: 'd1', ...payload });
  });
  await settle();
}

const ask = () => send('content.download', { name: 'report.pdf', size: 1200000, size_text: '1.2 MB', text: 'atlas.vorn wants to save report.pdf, 1.2 MB' });
const buttons = () => [...root.querySelectorAll('button')].map((b) => b.textContent);
const click = async (label: string) => {
  await act(async () => [...root.querySelectorAll('button')].find((b) => b.textContent === label)!.click());
  await settle();
};

beforeEach(async () => {
  root = document.createElement('div');
  document.body.append(root);
  Object.values(ops).forEach((op) => op.mockClear());
  await act(async () => render(<DownloadPanel enabled />, root));
  await settle();
});

afterEach(async () => {
  await act(async () => render(null, root));
  root.remove();
});

describe('DownloadPanel', () => {
  it('shows nothing and holds no overlay until a page asks', () => {
    expect(root.querySelector('[data-download]')).toBeNull();
    expect(overlays.isOpen()).toBe(false);
  });

  it('asks with the shell text, as an overlay the shell draws over the content', async () => {
    await ask();
    const card = root.querySelector('[data-download="d1"]')!;
    expect(card.textContent).toContain('atlas.vorn wants to save report.pdf, 1.2 MB');
    expect(card.hasAttribute('data-overlay')).toBe(true);
    expect(buttons()).toEqual(['Discard', 'Save']);
    expect(overlays.isOpen()).toBe(true);
    // It leaves the page usable around it.
    expect(overlays.isModal()).toBe(false);
  });

  it('Save goes on to the progress with Cancel, then Show in folder', async () => {
    await ask();
    await click('Save');
    expect(ops.save).toHaveBeenCalledWith('d1');
    expect(root.textContent).toContain('Saving report (1).pdf');
    await send('content.download_progress', { received: 600000, received_text: '600.0 kB', size: 1200000 });
    expect(root.querySelector('[role=progressbar]')!.getAttribute('aria-valuenow')).toBe('50');
    expect(root.textContent).toContain('600.0 kB of 1.2 MB');
    expect(buttons()).toEqual(['Cancel']);
    await send('content.download_done', { name: 'report (1).pdf', path: '/home/u/Downloads/report (1).pdf' });
    expect(buttons()).toEqual(['Show in folder', 'Close']);
    await click('Show in folder');
    expect(ops.reveal).toHaveBeenCalledWith('d1');
    await click('Close');
    expect(root.querySelector('[data-download]')).toBeNull();
    expect(overlays.isOpen()).toBe(false);
  });

  it.each<[string, string, keyof typeof ops]>([
    ['Discard drops the prompt unsaved', 'Discard', 'discard'],
    ['Cancel stops a download being saved', 'Cancel', 'cancel'],
  ])('%s', async (_, label, op) => {
    await ask();
    if (label === 'Cancel') await click('Save');
    await click(label);
    expect(ops[op]).toHaveBeenCalledWith('d1');
    expect(root.querySelector('[data-download]')).toBeNull();
  });

  it('a refused second download says why until closed', async () => {
    await ask();
    await send('content.download_refused', { id: 'd2', name: 'b.txt', text: 'atlas.vorn asked to save b.txt while another download was waiting' });
    await send('content.download_ended', { id: 'd2', outcome: 'refused', message: '' });
    expect(root.querySelector('[data-download="d2"]')!.textContent).toContain('asked to save b.txt');
    expect(root.querySelector('[data-download="d1"] button')).not.toBeNull();
  });

  it('a failure says what went wrong', async () => {
    await ask();
    await click('Save');
    await send('content.download_ended', { outcome: 'failed', message: 'No space left on device' });
    expect(root.querySelector('[data-download="d1"]')!.textContent).toContain('report (1).pdf was not saved: No space left on device');
  });
});
