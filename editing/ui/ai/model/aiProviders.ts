// Which command-line AI providers this computer can use, and which one a project's connection means.
import { isRecord } from '../../../../project/ui/model/records.ts';

export const COMMAND_LINE_PROVIDERS = ['hermes', 'claude', 'codex'] as const;
export type CommandLineProvider = (typeof COMMAND_LINE_PROVIDERS)[number];

export const PROVIDER_LABELS: Readonly<Record<CommandLineProvider, string>> = { hermes: 'Hermes', claude: 'Claude', codex: 'Codex' };

export interface AiProviderChoice {
  readonly id: CommandLineProvider;
  readonly label: string;
  readonly usable: boolean;
  readonly usableIds: readonly CommandLineProvider[];
  readonly none: boolean;
}

const isCommandLine = (id: unknown): id is CommandLineProvider => typeof id === 'string' && (COMMAND_LINE_PROVIDERS as readonly string[]).includes(id);

/** The list of the service's provider reply (`{providers: [...]}` or the bare list); anything else is none. */
export function providerList(reply: unknown): readonly unknown[] {
  if (Array.isArray(reply)) return reply;
  return isRecord(reply) && Array.isArray(reply.providers) ? reply.providers : [];
}

/** The command-line providers that are enabled and available, in the preferred order. */
export function usableProviders(list: readonly unknown[]): readonly CommandLineProvider[] {
  const ready = new Set(list.filter((entry) => isRecord(entry) && entry.enabled === true && entry.available === true).map((entry) => (entry as { id?: unknown }).id));
  return COMMAND_LINE_PROVIDERS.filter((id) => ready.has(id));
}

/** The provider a connection's id means, given the service's list (or none read yet). */
export function resolveAiProvider(providerId: unknown, list: readonly unknown[] | null): AiProviderChoice {
  const choice = (id: CommandLineProvider, usable: boolean, usableIds: readonly CommandLineProvider[]): AiProviderChoice => ({
    id,
    label: PROVIDER_LABELS[id],
    usable,
    usableIds,
    none: usableIds.length === 0,
  });
  if (list === null) {
    const id = isCommandLine(providerId) ? providerId : 'codex';
    return { ...choice(id, true, []), none: false };
  }
  const usableIds = usableProviders(list);
  if (isCommandLine(providerId)) return choice(providerId, usableIds.includes(providerId), usableIds);
  return choice(usableIds[0] ?? 'hermes', usableIds.length > 0, usableIds);
}
