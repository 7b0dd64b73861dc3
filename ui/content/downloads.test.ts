import { describe, expect, it } from 'vitest';
import { applyDownloadEvent, dismissDownload, downloadFraction, markSaving, progressText, readDownloadEvent } from './downloads';
import type { DownloadEvent, DownloadItem } from './downloads';

const asked: DownloadEvent = {
  kind: 'asked',
  id: 'd1',
  tab: 't1',
  name: 'report.pdf',
  size: 1_200_000,
  sizeText: '1.2 MB',
  text: 'atlas.vorn wants to save report.pdf, 1.2 MB',
};

const run = (...events: DownloadEvent[]): DownloadItem[] => events.reduce<DownloadItem[]>((list, e) => applyDownloadEvent(list, e), []);

describe('readDownloadEvent', () => {
  it.each<[string, string, unknown, Partial<DownloadEvent> | null]>([
    ['a prompt with a size', 'content.download', { tab: 't1', id: 'd1', name: 'a.txt', size: 12, size_text: '12 bytes', text: 'x' }, { kind: 'asked', size: 12, sizeText: '12 bytes' }],
    ['a prompt without a size', 'content.download', { tab: 't1', id: 'd1', name: 'a.txt', size: null, size_text: null, text: 'x' }, { kind: 'asked', size: null, sizeText: null }],
    ['a prompt without its text', 'content.download', { tab: 't1', id: 'd1', name: 'a.txt', size: 12 }, null],
    ['progress', 'content.download_progress', { tab: 't1', id: 'd1', received: 5, received_text: '5 bytes', size: null }, { kind: 'progress', received: 5 }],
    ['progress without a count', 'content.download_progress', { tab: 't1', id: 'd1', size: 3 }, null],
    ['an end', 'content.download_ended', { tab: 't1', id: 'd1', outcome: 'failed', message: 'gone' }, { kind: 'ended', outcome: 'failed' }],
    ['a list, not an object', 'content.download_done', ['d1'], null],
    ['an unknown name', 'content.downloads', { id: 'd1' }, null],
  ])('%s', (_, name, payload, expected) => {
    const event = readDownloadEvent(name, payload);
    if (expected === null) expect(event).toBeNull();
    else expect(event).toMatchObject(expected);
  });
});

describe('applyDownloadEvent', () => {
  it.each<[string, DownloadEvent[], Partial<DownloadItem>[]]>([
    ['a prompt asks', [asked], [{ id: 'd1', stage: 'asking', text: asked.kind === 'asked' ? asked.text : '' }]],
    ['the same prompt twice is one', [asked, asked], [{ id: 'd1' }]],
    [
      'a refusal stays to be read',
      [asked, { kind: 'refused', id: 'd2', tab: 't1', name: 'b.txt', text: 'no' }, { kind: 'ended', id: 'd2', outcome: 'refused', message: '' }],
      [{ id: 'd1' }, { id: 'd2', stage: 'refused', text: 'no' }],
    ],
    ['a discarded prompt goes', [asked, { kind: 'ended', id: 'd1', outcome: 'discarded', message: '' }], []],
    ['a closed tab takes its download', [asked, { kind: 'ended', id: 'd1', outcome: 'closed', message: '' }], []],
    ['a failure says why', [asked, { kind: 'ended', id: 'd1', outcome: 'failed', message: 'disk full' }], [{ stage: 'failed', message: 'disk full' }]],
    ['a saved one gets its final name', [asked, { kind: 'done', id: 'd1', name: 'report (1).pdf', path: '/d/report (1).pdf' }], [{ stage: 'done', name: 'report (1).pdf', path: '/d/report (1).pdf' }]],
    [
      'reports of an unknown download change nothing',
      [
        { kind: 'progress', id: 'dx', received: 1, receivedText: '1 byte', size: null },
        { kind: 'done', id: 'dx', name: 'a', path: '/a' },
      ],
      [],
    ],
  ])('%s', (_, events, expected) => {
    const list = run(...events);
    expect(list).toHaveLength(expected.length);
    expected.forEach((want, i) => expect(list[i]).toMatchObject(want));
  });

  it('progress after Save moves the bar and keeps the announced size', () => {
    const saving = markSaving(run(asked), 'd1', 'report (1).pdf');
    const list = applyDownloadEvent(saving, { kind: 'progress', id: 'd1', received: 600_000, receivedText: '600.0 kB', size: null });
    expect(list[0]).toMatchObject({ stage: 'saving', name: 'report (1).pdf', received: 600_000, size: 1_200_000 });
    expect(downloadFraction(list[0]!)).toBe(0.5);
    expect(progressText(list[0]!)).toBe('600.0 kB of 1.2 MB');
  });

  it('Save marks only a download that is asking', () => {
    const done = applyDownloadEvent(run(asked), { kind: 'done', id: 'd1', name: 'report.pdf', path: '/d/report.pdf' });
    expect(markSaving(done, 'd1', 'other.pdf')[0]).toMatchObject({ stage: 'done', name: 'report.pdf' });
  });

  it('dismiss removes one download and keeps the others', () => {
    const list = run(asked, { ...asked, id: 'd2', tab: 't2' } as DownloadEvent);
    expect(dismissDownload(list, 'd1').map((i) => i.id)).toEqual(['d2']);
  });
});

describe('progressText', () => {
  const base = run(asked)[0]!;
  it.each<[string, Partial<DownloadItem>, string, number | null]>([
    ['nothing yet, size known', {}, '0 bytes of 1.2 MB', 0],
    ['nothing yet, size unknown', { size: null, sizeText: null }, 'Starting…', null],
    ['some, size unknown', { size: null, sizeText: null, received: 5000, receivedText: '5.0 kB' }, '5.0 kB', null],
    ['more than announced', { received: 2_000_000, receivedText: '2.0 MB' }, '2.0 MB of 1.2 MB', 1],
  ])('%s', (_, over, text, fraction) => {
    const item = { ...base, stage: 'saving' as const, ...over };
    expect(progressText(item)).toBe(text);
    expect(downloadFraction(item)).toBe(fraction);
  });
});
