// What the page reports to the window at start-up, for each thing the shell says of itself.
import { afterEach, describe, expect, it } from 'vitest';
import { reportInterfaceShown, traceMark } from './trace';

type Sent = { command: string; args: Record<string, unknown> };

function hostThatKeeps(tracing: boolean | undefined): Sent[] {
  const sent: Sent[] = [];
  const host = {
    tracing,
    invoke: (command: string, args: Record<string, unknown>) => {
      sent.push({ command, args });
      return Promise.resolve(null);
    },
    on: () => () => undefined,
  };
  Object.assign(globalThis, { window: { __NOLT__: host } });
  return sent;
}

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

describe('start-up reports', () => {
  const cases: { name: string; tracing: boolean | undefined; commands: string[] }[] = [
    { name: 'a shell that keeps a timeline', tracing: true, commands: ['page:trace', 'page:interface_shown'] },
    { name: 'a shell that keeps none', tracing: false, commands: ['page:interface_shown'] },
    { name: 'a shell that does not say', tracing: undefined, commands: ['page:interface_shown'] },
  ];
  it.each(cases)('$name is sent the marks it asked for, and always the drawn interface', ({ tracing, commands }) => {
    const sent = hostThatKeeps(tracing);
    traceMark('chrome rendered');
    reportInterfaceShown();
    expect(sent.map((s) => s.command)).toEqual(commands);
    for (const { args } of sent) expect(typeof args.at).toBe('number');
    if (tracing === true) expect(sent[0].args.phase).toBe('chrome rendered');
  });

  it('sends nothing outside the window, and a refused report is not thrown at the page', async () => {
    expect(() => traceMark('page load event')).not.toThrow();
    const host = { tracing: true, invoke: () => Promise.reject('refused'), on: () => () => undefined };
    Object.assign(globalThis, { window: { __NOLT__: host } });
    expect(() => reportInterfaceShown()).not.toThrow();
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
});
