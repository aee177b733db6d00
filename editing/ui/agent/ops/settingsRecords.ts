// The settings records agent commands write: the AI connection and the transcription provider.
import { isRecord, type JsonRecord } from '../../../../project/ui/model/records.ts';
import { transcriptionProviderDefaults, type AiConnection } from '../../../../project/ui/model/settings.ts';
import { AgentCommandError } from '../agentCommand.ts';
import { trimmedOrNothing } from './fieldRules.ts';

const AI_PROVIDERS: Readonly<Record<string, { readonly name: string; readonly status: string; readonly model: string }>> = {
  codex: { name: 'Codex', status: 'connected', model: 'codex-default' },
  claude: { name: 'Claude', status: 'connected', model: 'claude-default' },
  hermes: { name: 'Hermes', status: 'connected', model: 'hermes-default' },
  mock: { name: 'Mock AI', status: 'mock', model: 'mock-edit-planner-v0' },
  openai: { name: 'OpenAI', status: 'not_configured', model: 'gpt-5' },
  local: { name: 'Local Model', status: 'not_configured', model: 'local-edit-planner' },
};

/** The AI connection record a request names. */
export function normalizeAgentAiConnection(request: JsonRecord, now: number): AiConnection {
  const providerId = typeof request.providerId === 'string' ? request.providerId : '';
  const provider = Object.hasOwn(AI_PROVIDERS, providerId) ? AI_PROVIDERS[providerId] : undefined;
  if (!provider) throw new AgentCommandError('AI provider 只支援 codex、claude、hermes、mock、openai、local。');
  const model = trimmedOrNothing(request.model) ?? provider.model;
  const endpoint = trimmedOrNothing(request.endpoint);
  const base = { providerId, providerName: provider.name, status: provider.status, model, lastCheckedAt: new Date(now).toISOString() };
  if (providerId !== 'local') return base;
  return { ...base, status: endpoint ? 'connected' : 'not_configured', endpoint: endpoint ?? 'http://127.0.0.1:11434' };
}

/**
 * The transcription settings a request names. The tool and interpreter paths are the provider's
 * own: a command from the bus cannot point the editor at a program of its choosing.
 */
export function normalizeTranscriptionSettings(request: unknown): JsonRecord {
  const source = isRecord(request) ? request : {};
  const providerId = typeof source.providerId === 'string' ? source.providerId : '';
  const provider = transcriptionProviderDefaults(providerId);
  if (!provider) throw new AgentCommandError('聽打 provider 只支援 local_whisper、qwen3_asr_tool、sensevoice_small。');
  return {
    providerId,
    providerName: provider.providerName,
    model: trimmedOrNothing(source.model) ?? provider.model,
    language: trimmedOrNothing(source.language) ?? provider.language,
  };
}
