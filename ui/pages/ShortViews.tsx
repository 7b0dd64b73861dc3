import type { ComponentChildren } from 'preact';
import { Caption, CenteredPage, Pill } from './elements';
import { goesTo } from './navigation';
import type { Navigate } from './navigation';
import { RealmBadges } from './RealmBadges';

function ShortView({
  page,
  caption,
  title,
  text,
  children,
}: {
  page: string;
  caption: ComponentChildren;
  title: string;
  text: string;
  children?: ComponentChildren;
}) {
  return (
    <CenteredPage page={page}>
      {caption}
      <h1 class="mt-4 text-2xl font-thin">{title}</h1>
      <p class="mt-3 max-w-[28rem] text-fg-55">{text}</p>
      {children && <div class="mt-8">{children}</div>}
    </CenteredPage>
  );
}

function RealmCaption({ label }: { label: string }) {
  return (
    <>
      <Caption>vorn://{label}.vorn</Caption>
      <RealmBadges realm={label} class="mt-3" />
    </>
  );
}

export function LocalView({ label, onNavigate }: { label: string; onNavigate: Navigate }) {
  return (
    <ShortView
      page="local"
      caption={<RealmCaption label={label} />}
      title={label}
      text="This realm is ready on the nolt. Content will open here in a future release."
    >
      <Pill {...goesTo(onNavigate, 'home')}>Home</Pill>
    </ShortView>
  );
}

export function GatewayView({ label }: { label: string }) {
  return <ShortView page="gateway" caption={<RealmCaption label={label} />} title={label} text="Reaching this realm through the nolt." />;
}

/** A web address: named in the tab title and address field only, never shown or opened here. */
export function LegacyView({ onNavigate }: { onNavigate: Navigate }) {
  return (
    <ShortView
      page="legacy"
      caption={<Caption tone="text-chip-legacy">Outside the nolt</Caption>}
      title="Not a realm"
      text="NOLT is for vorn:// realms. Open web pages in your system browser if needed."
    >
      <Pill {...goesTo(onNavigate, 'home')}>Back to nolt</Pill>
    </ShortView>
  );
}
