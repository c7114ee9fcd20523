-- The server's schema, second step: run by the server's owner after schema.sql on a new server, and on a server made
-- before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets and users stay.
--
-- No login reaches beyond its role: no working role may create a schema (a schema named after a login or after the
-- server's owner would come first in that role's default path), sessions run with a fixed path, projects get their
-- schema from the server, and no one login's open transaction or lock stalls the others' receiving.

SET search_path = public;

-- The server schema's step, for `scripts/server upgrade`; a server made before has no such table.
CREATE TABLE public.qv_server_schema (version integer NOT NULL);
INSERT INTO public.qv_server_schema (version) VALUES (2);
ALTER TABLE public.qv_server_schema OWNER TO qv_owner;
REVOKE ALL ON public.qv_server_schema FROM PUBLIC;

-- ---- Schemas: only the server's own roles make them

-- A schema made by a login could shadow the program's functions for whoever has that schema first in its path (the
-- default path begins with "$user"); project schemas come from qv_create_project.
DO $$ BEGIN
  EXECUTE format('REVOKE CREATE ON DATABASE %I FROM PUBLIC, qv_setup, qv_administrator, qv_project_owner',
                 current_database());
  EXECUTE format('GRANT CREATE ON DATABASE %I TO qv_owner', current_database());
  -- Kept from the server's first answers to a login that hangs on to a transaction or to a dead network: a session
  -- idle inside a transaction ends, and the server probes connections that went quiet.
  EXECUTE format('ALTER DATABASE %I SET idle_in_transaction_session_timeout = %L', current_database(), '5min');
  EXECUTE format('ALTER DATABASE %I SET tcp_keepalives_idle = 30', current_database());
  EXECUTE format('ALTER DATABASE %I SET tcp_keepalives_interval = 10', current_database());
  EXECUTE format('ALTER DATABASE %I SET tcp_keepalives_count = 6', current_database());
END $$;
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
-- qv_owner makes project schemas owned by the project owner role.
GRANT qv_project_owner TO qv_owner;

-- What a login's sessions start with: the program's schema after the catalog (which comes first unnamed), nothing a
-- user could make; and a bound on every statement (a station sets its own answer time over it).
CREATE FUNCTION public.qv_fix_session(p_name text) RETURNS void LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  EXECUTE format('ALTER ROLE %I SET search_path = public', p_name);
  EXECUTE format('ALTER ROLE %I SET statement_timeout = %L', p_name, '5min');
END $$;
ALTER FUNCTION public.qv_fix_session(text) OWNER TO qv_user_admin;
REVOKE ALL ON FUNCTION public.qv_fix_session(text) FROM PUBLIC;

-- Every login of the program's roles there is now.
DO $$
DECLARE r name;
BEGIN
  FOR r IN SELECT u.rolname FROM pg_roles u WHERE u.rolcanlogin AND NOT u.rolsuper
             AND EXISTS (SELECT 1 FROM unnest(public.qv_working_roles()) g WHERE pg_has_role(u.oid, g, 'MEMBER'))
  LOOP
    PERFORM public.qv_fix_session(r);
  END LOOP;
END $$;

CREATE OR REPLACE FUNCTION public.qv_create_user(p_name text, p_role text, p_verifier text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET log_min_error_statement = panic AS $$
BEGIN
  PERFORM public.qv_require(ARRAY['qv_administrator']);
  IF p_name IS NULL OR p_name !~ '^[a-z_][a-z0-9_]{0,62}$' OR p_name LIKE 'qv\_%' OR p_name LIKE 'pg\_%' THEN
    RAISE EXCEPTION 'a user name holds lower-case letters, digits and _' USING ERRCODE = '22023';
  END IF;
  IF p_role IS NULL OR NOT (p_role = ANY (public.qv_working_roles())) THEN
    RAISE EXCEPTION 'a user gets one of the program''s roles' USING ERRCODE = '22023';
  END IF;
  IF p_verifier IS NULL OR p_verifier !~ '^SCRAM-SHA-256\$[0-9]+:[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+:[A-Za-z0-9+/=]+$' THEN
    RAISE EXCEPTION 'the password must come as a SCRAM-SHA-256 verifier' USING ERRCODE = '22023';
  END IF;
  IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = p_name) THEN
    RAISE EXCEPTION 'user % exists', p_name USING ERRCODE = '42710';
  END IF;
  EXECUTE format('CREATE ROLE %I LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS IN ROLE %I',
                 p_name, p_role);
  EXECUTE format('ALTER ROLE %I PASSWORD %L', p_name, p_verifier);
  PERFORM public.qv_fix_session(p_name);
END $$;

-- A project's row and its schema, for the set-up station's upload (which then makes the project's tables in it);
-- answers the project's id. The schema's name comes from the key alone.
CREATE FUNCTION public.qv_create_project(p_name text) RETURNS bigint LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  id bigint;
BEGIN
  PERFORM public.qv_require(ARRAY['qv_setup', 'qv_administrator']);
  INSERT INTO public.qv_projects (name) VALUES (p_name) RETURNING qv_projects.id INTO id;
  EXECUTE format('CREATE SCHEMA %I AUTHORIZATION qv_project_owner', 'qv_project_' || id);
  RETURN id;
END $$;
ALTER FUNCTION public.qv_create_project(text) OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_create_project(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_create_project(text) TO qv_setup, qv_administrator;

-- ---- Queue counts: parts added by each change, never one row every taker must lock

-- A take used to update its queue's one counting row: a login that kept its transaction open after a take held
-- that row, and every other station's receive waited on it. Each change now adds a row of differences; a change
-- now and then folds rows other transactions do not hold into one, so that the parts stay few.
ALTER TABLE public.qv_queue_counts RENAME TO qv_queue_count_parts;
ALTER TABLE public.qv_queue_count_parts DROP CONSTRAINT qv_queue_counts_pkey;
ALTER TABLE public.qv_queue_count_parts ADD COLUMN id bigserial PRIMARY KEY;
CREATE INDEX qv_queue_count_parts_queue ON public.qv_queue_count_parts (project_id, stage);
ALTER TABLE public.qv_queue_count_parts OWNER TO qv_owner;
REVOKE ALL ON public.qv_queue_count_parts FROM PUBLIC, qv_administrator, qv_operator, qv_validator, qv_verifier,
  qv_senior_corrector, qv_setup;

CREATE VIEW public.qv_queue_counts AS
  SELECT project_id, stage, sum(open_tasks)::bigint AS open_tasks, sum(batches)::bigint AS batches,
         sum(documents)::bigint AS documents, sum(held_tasks)::bigint AS held_tasks, sum(changes)::bigint AS changes
  FROM public.qv_queue_count_parts GROUP BY project_id, stage;
ALTER VIEW public.qv_queue_counts OWNER TO qv_owner;
REVOKE ALL ON public.qv_queue_counts FROM PUBLIC;
GRANT SELECT ON public.qv_queue_counts TO qv_administrator, qv_operator, qv_validator, qv_verifier,
  qv_senior_corrector, qv_setup;

CREATE OR REPLACE FUNCTION public.qv_count_task_change() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  part bigint;
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    INSERT INTO qv_queue_count_parts (project_id, stage, open_tasks, batches, documents, held_tasks, changes)
      VALUES (OLD.project_id, OLD.stage,
              - CASE WHEN OLD.finished_at IS NULL AND OLD.ticket_id IS NULL THEN 1 ELSE 0 END,
              - CASE WHEN OLD.finished_at IS NULL AND OLD.ticket_id IS NULL THEN cardinality(OLD.batch_ids) ELSE 0 END,
              - CASE WHEN OLD.finished_at IS NULL AND OLD.ticket_id IS NULL THEN OLD.document_count ELSE 0 END,
              - CASE WHEN OLD.finished_at IS NULL AND OLD.ticket_id IS NOT NULL THEN 1 ELSE 0 END,
              1)
      RETURNING id INTO part;
  END IF;
  IF TG_OP IN ('UPDATE', 'INSERT') THEN
    INSERT INTO qv_queue_count_parts (project_id, stage, open_tasks, batches, documents, held_tasks, changes)
      VALUES (NEW.project_id, NEW.stage,
              CASE WHEN NEW.finished_at IS NULL AND NEW.ticket_id IS NULL THEN 1 ELSE 0 END,
              CASE WHEN NEW.finished_at IS NULL AND NEW.ticket_id IS NULL THEN cardinality(NEW.batch_ids) ELSE 0 END,
              CASE WHEN NEW.finished_at IS NULL AND NEW.ticket_id IS NULL THEN NEW.document_count ELSE 0 END,
              CASE WHEN NEW.finished_at IS NULL AND NEW.ticket_id IS NOT NULL THEN 1 ELSE 0 END,
              1)
      RETURNING id INTO part;
  END IF;
  -- Every so many parts, up to a few hundred parts no other transaction holds become one per queue. Parts another
  -- transaction is folding are passed over, never waited for.
  IF part % 64 = 0 THEN
    WITH folded AS (
        DELETE FROM qv_queue_count_parts p WHERE p.id IN (
          SELECT f.id FROM qv_queue_count_parts f ORDER BY f.id LIMIT 512 FOR UPDATE SKIP LOCKED)
        RETURNING p.*)
    INSERT INTO qv_queue_count_parts (project_id, stage, open_tasks, batches, documents, held_tasks, changes)
      SELECT f.project_id, f.stage, sum(f.open_tasks), sum(f.batches), sum(f.documents), sum(f.held_tasks),
             sum(f.changes)
      FROM folded f GROUP BY f.project_id, f.stage;
  END IF;
  RETURN NULL;
END $$;

-- ---- Tickets: no lock one login can hold against the others

-- Expired tickets another transaction holds (one that is renewing it, say) are left to the next sweep.
CREATE OR REPLACE FUNCTION public.qv_sweep_tickets() RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  swept bigint;
BEGIN
  DELETE FROM qv_tickets WHERE id IN (SELECT id FROM qv_tickets WHERE expires < now() FOR UPDATE SKIP LOCKED);
  GET DIAGNOSTICS swept = ROW_COUNT;
  RETURN swept > 0;
END $$;

-- The places of a client type limited by "max_tickets_<client type>": a ticket takes a free one. A limit was counted
-- under an advisory lock of its type, which any login could take and keep; a place taken in an open transaction
-- holds that place only.
CREATE TABLE public.qv_ticket_places (
  client_type integer NOT NULL,
  place integer NOT NULL,
  -- The ticket that took the place; a place whose ticket is gone or expired is free. No reference: a sweep that
  -- deletes the ticket would wait for whoever holds the place's row.
  ticket_id bigint,
  PRIMARY KEY (client_type, place)
);
ALTER TABLE public.qv_ticket_places OWNER TO qv_owner;
REVOKE ALL ON public.qv_ticket_places FROM PUBLIC;

-- The places follow the administrator's limits.
CREATE FUNCTION public.qv_make_ticket_places() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF NEW.name ~ '^max_tickets_-?[0-9]+$' AND NEW.value > 0 THEN
    INSERT INTO qv_ticket_places (client_type, place)
      SELECT substr(NEW.name, 13)::integer, s FROM generate_series(1, least(NEW.value, 10000)) s
      ON CONFLICT DO NOTHING;
  END IF;
  RETURN NULL;
END $$;
ALTER FUNCTION public.qv_make_ticket_places() OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_make_ticket_places() FROM PUBLIC;
CREATE TRIGGER qv_settings_ticket_places AFTER INSERT OR UPDATE ON public.qv_settings
  FOR EACH ROW EXECUTE FUNCTION public.qv_make_ticket_places();
INSERT INTO public.qv_ticket_places (client_type, place)
  SELECT substr(s.name, 13)::integer, g FROM public.qv_settings s, generate_series(1, least(s.value, 10000)) g
  WHERE s.name ~ '^max_tickets_-?[0-9]+$' AND s.value > 0;
-- The tickets held now take their places.
UPDATE public.qv_ticket_places p SET ticket_id = k.id
  FROM (SELECT id, client_type, row_number() OVER (PARTITION BY client_type ORDER BY id) AS n
        FROM public.qv_tickets WHERE expires >= now()) k
  WHERE p.client_type = k.client_type AND p.place = k.n;

CREATE OR REPLACE FUNCTION public.qv_acquire_ticket(p_client_type integer, p_user_role integer,
                                                    OUT ticket_id bigint, OUT lifetime_ms bigint)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  max_tickets integer;
  free_place integer;
BEGIN
  PERFORM qv_require(qv_working_roles());
  PERFORM qv_sweep_tickets();
  SELECT value INTO max_tickets FROM qv_settings WHERE name = 'max_tickets_' || p_client_type;
  IF max_tickets IS NOT NULL THEN
    SELECT p.place INTO free_place FROM qv_ticket_places p
      WHERE p.client_type = p_client_type AND p.place <= max_tickets
        AND (p.ticket_id IS NULL OR NOT EXISTS (SELECT 1 FROM qv_tickets k WHERE k.id = p.ticket_id
                                                                             AND k.expires >= now()))
      ORDER BY p.place LIMIT 1 FOR UPDATE SKIP LOCKED;
    IF free_place IS NULL THEN
      RAISE EXCEPTION 'at most % tickets of client type %', max_tickets, p_client_type
        USING ERRCODE = 'QV001', DETAIL = max_tickets::text;
    END IF;
  END IF;
  INSERT INTO qv_tickets (client_type, user_name, user_role, expires)
    VALUES (p_client_type, session_user, p_user_role, now() + qv_ticket_lifetime())
    RETURNING id, (extract(epoch FROM expires - now()) * 1000)::bigint INTO ticket_id, lifetime_ms;
  IF free_place IS NOT NULL THEN
    UPDATE qv_ticket_places SET ticket_id = qv_acquire_ticket.ticket_id
      WHERE client_type = p_client_type AND place = free_place;
  END IF;
END $$;

