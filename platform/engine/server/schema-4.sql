-- The server's schema, fourth step: run by the server's owner after schema-3.sql on a new server, and on a server made
-- before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users and the locks
-- held now stay.
--
-- Definitions are held for writing as batches and documents are: a station that edits a definition (its editor, its
-- property pages) holds it under its ticket ('T' with the definition's id in the project's schema), so a second
-- station is refused and its writes under the lock are fenced. The lock table stays the functions' alone: the stations
-- read it, qv_lock_object takes a lock only for the caller's own live ticket and only when it is free, and
-- qv_unlock_object lets go only of the caller's own.

SET search_path = public;

ALTER TABLE public.qv_locks DROP CONSTRAINT qv_locks_kind_check;
ALTER TABLE public.qv_locks ADD CONSTRAINT qv_locks_kind_check CHECK (kind IN ('B', 'D', 'T'));

