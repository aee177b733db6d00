// The secret that tests start an in-process local service with, and the header that carries it.
import { readServiceToken, serviceTokenPath } from './service-token.mjs';

export const TEST_SERVICE_TOKEN = 'service-test-secret-0123456789abcdefghijkl';
export const TEST_SERVICE_AUTH: Readonly<Record<string, string>> = { Authorization: `Bearer ${TEST_SERVICE_TOKEN}` };

/** The header of the secret that a service started with `env` wrote (empty before it wrote one). */
export function serviceAuthOf(env: Record<string, string | undefined>): Record<string, string> {
  const token = readServiceToken(serviceTokenPath(env));
  return token === undefined ? {} : { Authorization: `Bearer ${token}` };
}
