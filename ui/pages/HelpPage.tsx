import type { ComponentChildren } from 'preact';
import { REGISTRY_BASE } from '../bridge/config';
import { Code, DocPage, LinkButton, Pre, Strong, WebLink } from './elements';
import { goesTo } from './navigation';
import type { Navigate } from './navigation';
import { REGISTRY_HOST, SOURCE_REPOSITORY_URL } from './site';

export const REALM_EXAMPLE = ['x', 'x.vorn', 'vorn://x', 'vorn://x.vorn'].map((left) => `${left.padEnd(15)}→  vorn://x.vorn/`).join('\n');

export const TERM_EXAMPLE = [
  'Nolt -> search the registry for garage',
  'Hey Nolt, find garage',
  'shop for nike air jordans   # only after "shop" registers',
].join('\n');

function Section({ title, children }: { title: string; children?: ComponentChildren }) {
  return (
    <section>
      <h2 class="text-sm uppercase tracking-widest text-foreground/90">{title}</h2>
      <div class="mt-2 space-y-2">{children}</div>
    </section>
  );
}

const webLinkClass = 'mono text-foreground/90 underline-offset-2 hover:underline';

export function HelpPage({ onNavigate }: { onNavigate: Navigate }) {
  return (
    <DocPage page="help" caption="vorn://help.vorn" title="How NOLT addresses work">
      <div class="mt-10 space-y-6 leading-relaxed text-foreground/65">
        <Section title="Default scheme">
          <p>
            This browser defaults to <Code>vorn://</Code>, not https. The nolt is the primary web.
          </p>
          <p>
            NOLT registers as the system handler for <Code>vorn://</Code> on macOS, Windows, and Linux — so links open this app (macOS
            requires an installed <Code>NOLT.app</Code>).
          </p>
        </Section>
        <Section title="Realms">
          <p>
            On the web you type domains. On NOLT you type <Strong>realms</Strong> — no extension required:
          </p>
          <Pre>{REALM_EXAMPLE}</Pre>
          <p>
            A <Strong>realm</Strong> is the nolt address for a compute / published site — same mental model as <Code>vorn launch x</Code>.
          </p>
        </Section>
        <Section title="Term → registry">
          <p>
            The first meaningful word is a <Strong>term</Strong> (realm). Everything after is the <Strong>query</Strong> (prompt). Filler
            words like hey / the / please are stripped.
          </p>
          <Pre>{TERM_EXAMPLE}</Pre>
          <p>
            When you type a registered realm, the omnibox switches to <Code>{'vorn://{realm}'}</Code> and shows{' '}
            <em>{'{realm} realm found!'}</em> → <em>what is your prompt?</em>
          </p>
          <p>
            Terms must be <Strong>registered</Strong>. Built-in: <Code>nolt</Code>. Nolt computes and local names auto-join. Third parties
            (e.g. Google) are unavailable until they register — see <LinkButton {...goesTo(onNavigate, 'settings')}>settings</LinkButton>.
          </p>
        </Section>
        <Section title="Built-in sites">
          <ul class="list-disc space-y-1 pl-5">
            {['home', 'registry', 'status', 'settings'].map((name) => (
              <li key={name}>
                <LinkButton {...goesTo(onNavigate, name)}>{name}</LinkButton>
              </li>
            ))}
          </ul>
        </Section>
        <Section title="CLI">
          <p>
            Install the VORN node from{' '}
            <WebLink href={SOURCE_REPOSITORY_URL} class={webLinkClass}>
              {SOURCE_REPOSITORY_URL.replace(/^https:\/\//, '')}
            </WebLink>
            . Public nolt registry:{' '}
            <WebLink href={REGISTRY_BASE} class={webLinkClass}>
              {REGISTRY_HOST}
            </WebLink>
            .
          </p>
        </Section>
      </div>
    </DocPage>
  );
}
