// The pages' side of the native command table. The data comes from the module the build generates
// from that table (generated/commandContract.ts); this file turns it into types, so `invokeCommand`
// takes only the table's names, and for each name exactly its argument keys with their kinds.
import { COMMAND_CONTRACT } from './generated/commandContract.ts';

type CommandEntry = (typeof COMMAND_CONTRACT)[number];

/** Every command the native core answers. */
export type CommandName = CommandEntry['name'];
/** The subsystem that owns a command's work ("shell", "project", "preview", "titles", "camera", "update"). */
export type CommandGroup = CommandEntry['group'];

/** A record argument: a JSON object the owning command reads by its own record definition. */
export type CommandRecord = { readonly [key: string]: unknown };

/** The page-side type of each argument kind of the table. */
interface ArgumentTypes {
  text: string;
  optional_text: string;
  flag: boolean;
  optional_flag: boolean;
  number: number;
  optional_number: number;
  count: number;
  optional_count: number;
  optional_signed_count: number;
  byte_array: readonly number[];
  text_list: readonly string[];
  json_document: unknown;
  colour: readonly [number, number, number];
  record: CommandRecord;
  record_list: readonly CommandRecord[];
}

type EntryOf<N extends CommandName> = Extract<CommandEntry, { readonly name: N }>;
type ArgumentOf<N extends CommandName> = EntryOf<N>['arguments'][number];

/** The JSON object a command takes: required keys, and optional ones that may also be null. */
type JsonArgs<N extends CommandName> = {
  readonly [A in ArgumentOf<N> as A['optional'] extends false ? A['key'] : never]: ArgumentTypes[A['kind']];
} & {
  readonly [A in ArgumentOf<N> as A['optional'] extends true ? A['key'] : never]?: ArgumentTypes[A['kind']] | null;
};

/** Raw bytes: the commands whose arguments travel in `x-` request headers take the frame as the body. */
export type RawCommandBody = ArrayBuffer | ArrayBufferView;

/** What `invokeCommand(name, …)` takes for the command `N`. */
export type CommandArgs<N extends CommandName> = EntryOf<N>['rawBody'] extends true ? RawCommandBody : { readonly [K in keyof JsonArgs<N>]: JsonArgs<N>[K] };

/** Every command name, in table order. */
export const DESKTOP_COMMAND_NAMES: readonly CommandName[] = COMMAND_CONTRACT.map((entry) => entry.name);

export { COMMAND_CONTRACT };
