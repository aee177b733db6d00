// The pages' side of the native event table. The data comes from the module the build generates
// from that table (generated/eventContract.ts); this file turns it into name types, so listening
// to an event the core never sends, or sending one the core does not know, fails the type check.
import { EVENT_CONTRACT } from './generated/eventContract.ts';

type EventEntry = (typeof EVENT_CONTRACT)[number];

/** Every event a page hears: those the core sends, and those a page sends to the pages of every window. */
export type DesktopEventName = Extract<EventEntry, { readonly direction: 'to_pages' | 'between_pages' }>['name'];
/** Every event a page sends: to the core, or to the pages of every window. */
export type PageEventName = Extract<EventEntry, { readonly direction: 'to_core' | 'between_pages' }>['name'];

export { EVENT_CONTRACT };
