import { describe, expect, it } from 'vitest';
import { pointedLinkStore, type PointedLinkStore } from './pointedLink';

type Step = (store: PointedLinkStore) => void;

// Each case: the steps, the link left pointed, and how many of the steps changed it.
const cases: { name: string; steps: Step[]; pointed: { tab: string; link: string } | null; changes: number }[] = [
  { name: 'a link entered', steps: [(s) => s.point('t1', 'vorn://a.vorn/')], pointed: { tab: 't1', link: 'vorn://a.vorn/' }, changes: 1 },
  {
    name: 'the same link reported twice',
    steps: [(s) => s.point('t1', 'vorn://a.vorn/'), (s) => s.point('t1', 'vorn://a.vorn/')],
    pointed: { tab: 't1', link: 'vorn://a.vorn/' },
    changes: 1,
  },
  { name: 'a link left', steps: [(s) => s.point('t1', 'vorn://a.vorn/'), (s) => s.point('t1', '')], pointed: null, changes: 2 },
  {
    name: 'another tab pointing',
    steps: [(s) => s.point('t1', 'vorn://a.vorn/'), (s) => s.point('t2', 'vorn://b.vorn/')],
    pointed: { tab: 't2', link: 'vorn://b.vorn/' },
    changes: 2,
  },
  { name: "the pointed tab's page changed", steps: [(s) => s.point('t1', 'vorn://a.vorn/'), (s) => s.forget('t1')], pointed: null, changes: 2 },
  {
    name: "another tab's page changed",
    steps: [(s) => s.point('t1', 'vorn://a.vorn/'), (s) => s.forget('t2')],
    pointed: { tab: 't1', link: 'vorn://a.vorn/' },
    changes: 1,
  },
  { name: 'leaving with nothing pointed', steps: [(s) => s.point('t1', ''), (s) => s.forget('t1')], pointed: null, changes: 0 },
];

describe('pointedLinkStore', () => {
  it.each(cases)('$name', ({ steps, pointed, changes }) => {
    const store = pointedLinkStore();
    let heard = 0;
    store.subscribe(() => heard++);
    steps.forEach((step) => step(store));
    expect(store.get()).toEqual(pointed);
    expect(heard).toBe(changes);
  });

  it('stops telling a listener that unsubscribed', () => {
    const store = pointedLinkStore();
    let heard = 0;
    const stop = store.subscribe(() => heard++);
    store.point('t1', 'vorn://a.vorn/');
    stop();
    store.point('t1', '');
    expect(heard).toBe(1);
  });
});
