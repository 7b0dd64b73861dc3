import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createSessionWriter } from './sessionWriter';

describe('the session writer', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function writer(initial: string | null = null) {
    const saves: string[] = [];
    const answers: (() => void)[] = [];
    const w = createSessionWriter(
      {
        save: (text) => {
          saves.push(text);
          return new Promise<void>((resolve) => answers.push(resolve));
        },
        delayMs: 300,
        setTimer: (run, ms) => setTimeout(run, ms),
        clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
      },
      initial,
    );
    const answer = async () => {
      answers.shift()!();
      await vi.advanceTimersByTimeAsync(0);
    };
    return { w, saves, answer };
  }

  it('writes a lone change at once and the rest of its burst once, the newest, when the delay is up', async () => {
    const { w, saves, answer } = writer();
    w.note('a');
    expect(saves).toEqual(['a']);
    await answer();
    await vi.advanceTimersByTimeAsync(100);
    w.note('b');
    w.note('c');
    await vi.advanceTimersByTimeAsync(199);
    expect(saves).toEqual(['a']);
    await vi.advanceTimersByTimeAsync(1);
    expect(saves).toEqual(['a', 'c']);
  });

  it('sends one save at a time and the newest text once the one in flight answers', async () => {
    const { w, saves, answer } = writer();
    w.note('a');
    w.note('b');
    w.note('c');
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves).toEqual(['a']);
    await answer();
    expect(saves).toEqual(['a', 'c']);
  });

  it('does not send what was sent last, nor a change undone before it was written', async () => {
    const { w, saves, answer } = writer('same');
    w.note('same');
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves).toEqual([]);
    w.note('other');
    expect(saves).toEqual(['other']);
    await answer();
    w.note('more');
    w.note('other');
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves).toEqual(['other']);
  });

  it('flush sends what waits without waiting out the delay', async () => {
    const { w, saves, answer } = writer();
    w.note('a');
    await answer();
    w.note('b');
    expect(saves).toEqual(['a']);
    w.flush();
    expect(saves).toEqual(['a', 'b']);
    await answer();
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves).toEqual(['a', 'b']);
  });

  it('flush settles only once what waits, behind a save in flight, has been answered', async () => {
    const { w, saves, answer } = writer();
    let settled = false;
    await w.flush();
    w.note('a');
    w.note('b');
    void w.flush().then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(0);
    expect([saves, settled]).toEqual([['a'], false]);
    await answer();
    expect([saves, settled]).toEqual([['a', 'b'], false]);
    // A window going away writes each later change at once.
    w.note('c');
    await answer();
    expect([saves, settled]).toEqual([['a', 'b', 'c'], false]);
    await answer();
    expect(settled).toBe(true);
  });

  it('goes on after a refused save', async () => {
    const saves: string[] = [];
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const w = createSessionWriter({
      save: (text) => {
        saves.push(text);
        return text === 'bad' ? Promise.reject(new Error('too large')) : Promise.resolve();
      },
      delayMs: 300,
      setTimer: (run, ms) => setTimeout(run, ms),
      clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    });
    w.note('bad');
    await vi.advanceTimersByTimeAsync(300);
    w.note('good');
    await vi.advanceTimersByTimeAsync(0);
    expect(saves).toEqual(['bad', 'good']);
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });
});
